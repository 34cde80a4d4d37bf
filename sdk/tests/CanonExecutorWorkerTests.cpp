/*
 * Drives the executor worker through a harness that joins the queue, the SDK lock, the run state,
 * the operation tracker, the log and the application lifetime. A test starts the worker, submits
 * operations from its own or a helper thread, then checks what ran, what was logged and what state
 * is left. Gates, waiter counts and polled counters show which phase the worker has reached before
 * the test acts, so the order of events does not rest on fixed sleeps.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "sdk/tests/SdkTestSupport.hpp"

namespace Lumiqhost::Canon {
namespace {

using Canon::CanonOperationContext;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::LogLevel;

const LoggedLine kCanceledLine{LogLevel::Information, kWorkerSource, "CanonExecutorWorker is canceled."};
const LoggedLine kStoppingLine{LogLevel::Debug, kWorkerSource,
                               "CanonExecutorWorker is stopping. Stopping the application."};

// Returns once the worker has served an empty operation, so success proves that the loop is
// running. With no time limit of its own it relies on a closed queue throwing
// OperationCanceledException.
bool Ping(QueueHarness& h) {
    return h.queue
        ->ExecuteOperationAsync([](CanonOperationContext<>&) { return true; }, CancellationToken::None(),
                                "Ping")
        .IsSuccess();
}

// Keeps just the worker's own lines, so that output from other sources cannot upset an exact
// comparison.
std::vector<LoggedLine> WorkerLines(const QueueHarness& h) {
    std::vector<LoggedLine> lines;
    for (const LoggedLine& line : h.Lines()) {
        if (line.sourceContext == kWorkerSource) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(CanonExecutorWorkerTest, RunsItemsOnItsOwnNamedExecutorThread) {
    QueueHarness h;
    h.StartExecutor();
    struct Seen {
        std::string logicalName;
        std::string osName;
        bool isExecutor = false;
    };
    // Shared with the lambda by value, so the results stay valid whichever side lets go last.
    auto seen = std::make_shared<Seen>();
    auto validator = h.executorValidator;
    ASSERT_TRUE(h.queue
                    ->ExecuteOperationAsync(
                        [seen, validator](CanonOperationContext<>&) {
                            char name[32] = {};
                            pthread_getname_np(pthread_self(), name, sizeof name);
                            seen->osName = name;
                            seen->logicalName = Lumiq::Coord::ThreadRegistry::CurrentThreadName();
                            seen->isExecutor = validator->IsExecutorThread();
                            return true;
                        },
                        CancellationToken::None(), "GetCameraListAsync")
                    .IsSuccess());
    EXPECT_EQ(seen->logicalName, "CanonExecutorWorker");
    // Linux allows 15 characters plus the terminator in a thread name, so the 19 letters of the
    // logical name are cut here.
    EXPECT_EQ(seen->osName, "CanonExecutorWo");
    EXPECT_TRUE(seen->isExecutor);
    // The same validator must say no on the test's thread; otherwise the check inside the
    // operation would prove nothing.
    EXPECT_FALSE(h.executorValidator->IsExecutorThread());
}

TEST(CanonExecutorWorkerTest, IdleLoopLogsNothingAndStopLogsTheStopLineAndRequestsStop) {
    QueueHarness h;
    // Off macOS, while the SDK runs, every pass pumps the SDK's events: the pump counts idle passes.
    h.runState->MarkSdkRunning();
    auto passes = std::make_shared<std::atomic<int>>(0);
    h.StartExecutor(h.MakeWorker(std::make_shared<Canon::EdsdkPlatformInfo>(EDSDKLib::OsPlatform::Linux,
                                                                            EDSDKLib::Architecture::Arm64),
                                 [passes]() -> std::uint32_t { return passes->fetch_add(1), 0; }));
    ASSERT_TRUE(Ping(h));
    // The ping before this makes sure that the loop is past its start, so lines written later come
    // from idle passes.
    h.log.Sink().Clear();
    const int before = passes->load();
    EXPECT_TRUE(WaitUntil([&] { return passes->load() >= before + 3; })) << "the idle loop does not cycle";
    EXPECT_EQ(h.log.Sink().Count(), 0u);

    h.StopExecutor();
    const auto lines = WorkerLines(h);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kStoppingLine);
    // The stop almost always lands in the wait for an item; then the cancellation line comes first.
    if (lines.size() == 2) {
        EXPECT_EQ(lines.front(), kCanceledLine);
    } else {
        // The stop was noticed outside the wait, so there was no wait to cancel and just the
        // stopping line appears.
        EXPECT_EQ(lines.size(), 1u);
    }
    EXPECT_TRUE(h.lifetime->StopRequested().IsCancellationRequested());
}

TEST(CanonExecutorWorkerTest, StopWhileAnItemWaitsForTheLockCancelsThatItemsCaller) {
    QueueHarness h;
    h.StartExecutor();
    // Holding the lock here lets the worker take the item from the queue but not run it.
    auto held = h.synchronization->SdkLock().Acquire(CancellationToken::None());
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> canceled{false};
    std::thread caller([&] {
        try {
            h.queue->ExecuteOperationAsync(
                [ran](CanonOperationContext<>&) { return ran->exchange(true), true; },
                CancellationToken::None(), "SetPropertyAsync");
        } catch (const OperationCanceledException&) {
            canceled = true;
        }
    });
    // One waiter means that the worker is parked at the lock with the item in hand, the exact
    // moment the stop has to hit.
    ASSERT_TRUE(WaitUntil([&] { return h.synchronization->SdkLock().WaiterCount() == 1; }));

    h.StopExecutor();
    // Joined before the lock is released, which shows that the stop freed the caller and not the
    // lock becoming available.
    caller.join();
    held.Release();

    EXPECT_TRUE(canceled.load()) << "a caller without a time-out would wait forever";
    EXPECT_FALSE(ran->load());
    EXPECT_EQ(WorkerLines(h), (std::vector<LoggedLine>{kCanceledLine, kStoppingLine}));
    EXPECT_EQ(h.tracker->CurrentOperation(), nullptr);
    EXPECT_TRUE(h.lifetime->StopRequested().IsCancellationRequested());
}

TEST(CanonExecutorWorkerTest, StopWhileAnItemRunsLetsItFinish) {
    QueueHarness h;
    const std::shared_ptr<Canon::CanonExecutorWorker> worker = h.MakeWorker();
    h.StartExecutor(worker);
    auto entered = std::make_shared<Gate>();
    auto release = std::make_shared<Gate>();
    std::optional<bool> verdict;
    std::thread caller([&] {
        verdict = h.queue
                      ->ExecuteOperationAsync(
                          [entered, release](CanonOperationContext<>&) {
                              entered->Open();
                              release->Wait();
                              return true;
                          },
                          CancellationToken::None(), "MovieStopAsync")
                      .IsSuccess();
    });
    // The gate opens inside the operation, so from here on the stop can only arrive while the item
    // is running.
    ASSERT_TRUE(entered->Wait());
    std::thread stopper([&] { h.StopExecutor(); });
    // The stop is under way: its token is cancelled and it waits for the loop, inside the running item.
    EXPECT_TRUE(WaitUntil([&] { return worker->ExecuteTask().WaiterCount() == 1; }));
    // Opened only once the stopper is waiting, so the operation really finishes after the stop was
    // requested.
    release->Open();
    stopper.join();
    caller.join();

    EXPECT_EQ(verdict, std::optional<bool>(true)) << "the running call was interrupted";
    ASSERT_FALSE(WorkerLines(h).empty());
    // Only the last line is fixed, since a cancellation line may or may not precede it.
    EXPECT_EQ(WorkerLines(h).back(), kStoppingLine);
}

TEST(CanonExecutorWorkerTest, SecondWorkerInTheSameProcessFails) {
    QueueHarness h;
    h.StartExecutor();
    ASSERT_TRUE(Ping(h));

    auto second = h.MakeWorker();
    second->StartAsync(CancellationToken::None());
    // Bounds the wait below, so a second worker that wrongly kept running could not hang the test.
    CancellationTokenSource deadline;
    deadline.CancelAfter(kBound);
    try {
        // StartAsync itself returns normally; the refusal comes out of the worker's task when it
        // is waited for.
        second->ExecuteTask().Wait(deadline.Token());
        FAIL() << "the second worker ran";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "CanonExecutorWorker is already running.");
    }
    // The refused worker must not take the application down with it, nor disturb the first one.
    EXPECT_FALSE(h.lifetime->StopRequested().IsCancellationRequested());
    EXPECT_TRUE(Ping(h)) << "the first worker stopped serving";
}

TEST(CanonExecutorWorkerTest, FailureInAPassEndsTheLoopWithTheErrorLineAndClosesTheQueue) {
    QueueHarness h;
    h.runState->MarkSdkRunning();
    auto worker = h.MakeWorker(
        std::make_shared<Canon::EdsdkPlatformInfo>(EDSDKLib::OsPlatform::Linux, EDSDKLib::Architecture::X64),
        []() -> std::uint32_t { throw std::runtime_error("pump broke"); });
    // No item is submitted: the first event pump throws, which is enough to end the loop.
    h.StartExecutor(worker);
    ASSERT_TRUE(WaitUntil([&] { return h.lifetime->StopRequested().IsCancellationRequested(); }));

    const auto events = h.log.Sink().Events();
    // Exactly two events, the error and then the stopping line, so the failure is not reported
    // twice.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Level(), LogLevel::Error);
    EXPECT_EQ(events[0].RenderMessage(), "Error reading from channel in CanonExecutorWorker.");
    EXPECT_NE(events[0].ExceptionText().find("pump broke"), std::string::npos);
    EXPECT_EQ(WorkerLines(h).back(), kStoppingLine);
    EXPECT_EQ(h.tracker->CurrentOperation(), nullptr);
    EXPECT_FALSE(h.synchronization->SdkLock().IsHeld());
    EXPECT_THROW(Ping(h), OperationCanceledException) << "calls after the end must not wait forever";
}

struct PumpCase {
    const char* name;
    EDSDKLib::OsPlatform platform;
    bool sdkRunning;
    bool expectPumps;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes.
void PrintTo(const PumpCase& c, std::ostream* os) {
    *os << c.name;
}

class ExecutorEventPumpTest : public ::testing::TestWithParam<PumpCase> {};

TEST_P(ExecutorEventPumpTest, PumpsOnlyOffMacOsWhileTheSdkRuns) {
    const PumpCase& c = GetParam();
    QueueHarness h;
    if (c.sdkRunning) {
        h.runState->MarkSdkRunning();
    }
    struct Calls {
        std::atomic<int> count{0};
        // Violations are counted on the worker's thread and asserted by the test after the stop,
        // when no more pumps can run.
        std::atomic<int> outsideLockOrRecord{0};
    };
    auto calls = std::make_shared<Calls>();
    auto synchronization = h.synchronization;
    auto tracker = h.tracker;
    auto worker = h.MakeWorker(
        std::make_shared<Canon::EdsdkPlatformInfo>(c.platform, EDSDKLib::Architecture::Arm64),
        [calls, synchronization, tracker]() -> std::uint32_t {
            const auto record = tracker->CurrentOperation();
            // The null test on record comes before its fields are read, so a missing record counts
            // as a violation instead of crashing.
            if (!synchronization->SdkLock().IsHeld() || !record || record->OperationName != "EdsGetEvent" ||
                record->Phase != Canon::CanonOperationPhase::Executing) {
                calls->outsideLockOrRecord.fetch_add(1);
            }
            // Raised after the check, so three counted pumps are three checked ones.
            calls->count.fetch_add(1);
            return 0;
        });
    h.StartExecutor(worker);
    ASSERT_TRUE(Ping(h));
    if (c.expectPumps) {
        EXPECT_TRUE(WaitUntil([&] { return calls->count.load() >= 3; })) << "the idle loop does not cycle";
    } else {
        // Three more passes, each of which would have pumped twice: still no call.
        for (int pass = 0; pass < 3; ++pass) {
            ASSERT_TRUE(Ping(h));
        }
        EXPECT_EQ(calls->count.load(), 0);
    }
    h.StopExecutor();
    EXPECT_EQ(calls->outsideLockOrRecord.load(), 0);
    EXPECT_EQ(h.tracker->CurrentOperation(), nullptr);
}

// Pumping needs both conditions, so each is switched off once on its own: macOS with the SDK
// running, and Linux with it stopped.
INSTANTIATE_TEST_SUITE_P(
    Platforms, ExecutorEventPumpTest,
    ::testing::Values(PumpCase{"MacOsRunning", EDSDKLib::OsPlatform::Osx, true, false},
                      PumpCase{"LinuxRunning", EDSDKLib::OsPlatform::Linux, true, true},
                      PumpCase{"LinuxStopped", EDSDKLib::OsPlatform::Linux, false, false}),
    [](const ::testing::TestParamInfo<PumpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Canon
