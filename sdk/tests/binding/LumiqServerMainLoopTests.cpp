/*
 * Runs the server's main loop on the test thread with a scripted run-loop pump and a fake clock,
 * while locks, operation tracker and lifetime are the real ones. A pass pumps the run loop, then
 * fetches SDK events if the SDK is running on macOS, then executes at most one queued item; the
 * harness records these steps in a trace. Tests steer the loop from inside the pump, by pass
 * number, so no sleeping is needed. The end of the loop also matters: queued items are abandoned,
 * the application is asked to stop, and the lock and operation record are released even after a
 * failure.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "sdk/Canon/CanonInFlightOperationTracker.hpp"
#include "sdk/Canon/CanonOperationQueueClosedException.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Canon/Threading/EdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/LockingStrategyFactory.hpp"
#include "sdk/Infrastructure/MainLoop/LumiqServerMainLoop.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/CapturedProcessLog.hpp"
#include "testing/FakeMonotonicClock.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Infrastructure::MainLoop {
namespace {

using EDSDKLib::Utils::MacOsHelper;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::ThreadRegistry;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;
using Lumiq::Testing::CapturedLog;
using PumpResult = MacOsHelper::RunLoopPumpResult;

// Real time, not the fake clock. It is reached only if a loop fails to stop by itself.
constexpr auto kBound = std::chrono::seconds(10);

// Does nothing unless a test supplies an action, which is how a failing version log is simulated.
class FakeVersionLogger final : public IVersionLogger {
  public:
    std::function<void()> action;
    void LogVersionInformationAsync(const CancellationToken&) override {
        if (action) {
            action();
        }
    }
};

// The loop over real locks, tracker and lifetime, with a scripted pump and a fake clock. `onPump` runs
// inside every run-loop pass (its number counts from 1); `trace` records passes, events and items.
class MainLoopHarness {
  public:
    // The default argument is evaluated where the harness is built, so the constructing thread
    // counts as the main thread unless a test says otherwise.
    explicit MainLoopHarness(EDSDKLib::OsPlatform os = EDSDKLib::OsPlatform::Osx,
                             std::int32_t mainThreadId = ThreadRegistry::CurrentManagedThreadId()) {
        platform = std::make_shared<Lumiqhost::Canon::EdsdkPlatformInfo>(os, EDSDKLib::Architecture::Arm64);
        LumiqServerMainLoop::Pump pump;
        // The pump functions capture this harness by address, so it has to stay where it is for as
        // long as the loop may run.
        pump.CallRunLoop = [this] {
            const int n = ++pumps;
            Record("pump");
            // Combined with its earlier value, so a single pass without the operation record or
            // without the SDK lock leaves the flag false for the rest of the test.
            sawRunLoopRecord =
                sawRunLoopRecord && Recorded("CallRunLoop") && synchronization->SdkLock().IsHeld();
            return onPump ? onPump(n) : PumpResult{MacOsHelper::CFRunLoopExitReason::Finished, 0, false};
        };
        pump.EdsGetEvent = [this] {
            Record("event");
            // The same lasting check for the event call, which must run under its own operation
            // name and with the SDK lock held.
            sawEventRecord = sawEventRecord && Recorded("EdsGetEvent") && synchronization->SdkLock().IsHeld();
            if (onEvent) {
                onEvent();
            }
            return 0U;
        };
        // Built last, when the pump is complete. The other members it takes already have their
        // values from their initialisers, which run before the constructor's body.
        loop = std::make_shared<LumiqServerMainLoop>(lifetime, lockingFactory, tracker, platform, runState,
                                                     versionLogger, log.Factory(), mainThreadId, clock,
                                                     std::move(pump));
    }

    // Runs the loop on this thread; a deadline stops it should a test never do so.
    void RunBounded() {
        const auto deadline = Lumiq::Coord::CancellationTokenSource::CreateBounded(kBound);
        // The registration is kept in a variable so that the callback stays in place while the
        // loop runs. Should the deadline fire, its stop request leaves a log line, so a test that
        // counts those lines would notice.
        auto registration = deadline.Token().Register([this] { loop->RequestStop(); });
        loop->RunMainLoop();
    }

    void Record(std::string entry) {
        std::lock_guard lock(mutex_);
        trace_.push_back(std::move(entry));
    }
    // Returns a copy taken under the lock, so that the caller can search it while recording goes
    // on.
    std::vector<std::string> Trace() const {
        std::lock_guard lock(mutex_);
        return trace_;
    }
    bool Recorded(std::string_view operation) const {
        // Reads the current operation once, so the null check and the name refer to the same
        // record even if another thread changes it in between.
        auto current = tracker->CurrentOperation();
        return current && current->OperationName == operation;
    }
    bool StopRequested() const { return lifetime->StopRequested().IsCancellationRequested(); }

    CapturedLog log;
    // Time passes only when a test advances it, so the 30-second window can be tested to the
    // millisecond.
    Lumiq::Testing::FakeMonotonicClock clock;
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime =
        std::make_shared<Lumiq::Host::ApplicationLifetime>();
    std::shared_ptr<Lumiqhost::Canon::Threading::EdSdkThreadSynchronization> synchronization =
        std::make_shared<Lumiqhost::Canon::Threading::EdSdkThreadSynchronization>();
    std::shared_ptr<Lumiqhost::Canon::Threading::LockingStrategyFactory> lockingFactory =
        std::make_shared<Lumiqhost::Canon::Threading::LockingStrategyFactory>(synchronization);
    std::shared_ptr<Lumiqhost::Canon::CanonInFlightOperationTracker> tracker =
        std::make_shared<Lumiqhost::Canon::CanonInFlightOperationTracker>(
            Lumiq::Coord::SystemMonotonicClock::Instance());
    std::shared_ptr<Lumiqhost::Canon::EdsdkRunState> runState =
        std::make_shared<Lumiqhost::Canon::EdsdkRunState>();
    std::shared_ptr<Lumiqhost::Canon::EdsdkPlatformInfo> platform;
    std::shared_ptr<FakeVersionLogger> versionLogger = std::make_shared<FakeVersionLogger>();
    std::function<PumpResult(int)> onPump;
    std::function<void()> onEvent;
    // Atomic because a test may poll it from another thread while the loop is counting.
    std::atomic<int> pumps{0};
    std::atomic<bool> sawRunLoopRecord{true};
    // Starts as true and therefore stays true when no event call takes place, as in the cases that
    // expect none.
    std::atomic<bool> sawEventRecord{true};
    std::shared_ptr<LumiqServerMainLoop> loop;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> trace_;
};

// A main-thread item that records where it ran, under the SDK lock as the real items do.
class RecordingItem final
    : public Lumiqhost::Canon::ICanonOperationItem<Lumiqhost::Canon::CanonOperationContext<>> {
  public:
    RecordingItem(MainLoopHarness& harness, std::string name) : harness_(harness), name_(std::move(name)) {}
    void ExecuteWithLockingAsync(const CancellationToken& token) override {
        // Held until the function returns, so the trace entry is written under the lock. If the
        // loop still held the lock itself here, its own pump step would not have released it.
        auto sdkLock = harness_.synchronization->SdkLock().Acquire(token);
        threadId = ThreadRegistry::CurrentManagedThreadId();
        harness_.Record(name_);
    }
    // Leaves its own entry, so a trace tells an item that ran from one that was dropped.
    void Abandon() noexcept override { harness_.Record("abandoned " + name_); }
    // Stays -1 until the item has run.
    std::int32_t threadId = -1;

  private:
    MainLoopHarness& harness_;
    std::string name_;
};

std::size_t Count(const std::vector<std::string>& trace, const std::string& entry) {
    return static_cast<std::size_t>(std::count(trace.begin(), trace.end(), entry));
}

TEST(LumiqServerMainLoopTest, RequestStopTwiceEndsTheLoopOnce) {
    MainLoopHarness harness;
    std::thread stopper([&] {
        // Waits for the second pass, so the requests reach a loop that is already running, and
        // from a different thread.
        Lumiq::Testing::WaitUntil([&] { return harness.pumps.load() >= 2; });
        harness.loop->RequestStop();
        // A repeated request must be silent: the count below stays at one line.
        harness.loop->RequestStop();
    });
    harness.RunBounded();
    stopper.join();

    EXPECT_EQ(harness.log.CountOf("Main loop stop requested."), 1U);
    EXPECT_EQ(harness.log.CountOf("Main loop stopped."), 1U);
    EXPECT_TRUE(harness.StopRequested());
    const std::vector<std::string> messages = harness.log.Messages();
    // At least three lines are due: the start, the stop request and the end. The check is fatal
    // because front and back need a non-empty list.
    ASSERT_GE(messages.size(), 3U);
    EXPECT_EQ(messages.front(), "Application loop running on thread ID " +
                                    std::to_string(ThreadRegistry::CurrentManagedThreadId()));
    EXPECT_EQ(messages.back(), "Main loop stopped.");
    EXPECT_TRUE(harness.sawRunLoopRecord.load());
    // No operation may stay recorded after the loop has ended, or it would look as if an SDK call
    // were still in progress.
    EXPECT_EQ(harness.tracker->CurrentOperation(), nullptr);
}

TEST(LumiqServerMainLoopTest, TheStoppingSignalAloneDoesNotEndTheLoopTheStoppedOneDoes) {
    MainLoopHarness harness;
    std::atomic<int> pumpsAfterStopping{0};
    // The stopping signal comes in pass 2 and the loop goes on. Passes 3, 4 and 5 are counted; the
    // third of them gives the stopped signal, and no sixth pass follows.
    harness.onPump = [&](int n) {
        if (n == 2) {
            harness.lifetime->NotifyStopping();
        } else if (n > 2 && ++pumpsAfterStopping == 3) {
            harness.lifetime->NotifyStopped();
        }
        return PumpResult{MacOsHelper::CFRunLoopExitReason::Finished, 0, false};
    };
    harness.RunBounded();

    EXPECT_EQ(pumpsAfterStopping.load(), 3);
    // Zero, as nobody called RequestStop. It also shows that the deadline did not end the loop.
    EXPECT_EQ(harness.log.CountOf("Main loop stop requested."), 0U);
    EXPECT_EQ(harness.log.CountOf("Main loop stopped."), 1U);
    EXPECT_TRUE(harness.StopRequested());
}

// A platform, whether the SDK starts during pass 3, and how many event calls five passes should
// then make.
struct EventCase {
    EDSDKLib::OsPlatform os;
    bool sdkRunningFromPump3;
    std::size_t events;  // of 5 passes
};

TEST(LumiqServerMainLoopTest, EdsGetEventOnlyWhileTheSdkRunsOnMacOs) {
    const EventCase cases[] = {
        {EDSDKLib::OsPlatform::Osx, false, 0},
        {EDSDKLib::OsPlatform::Osx, true, 3},
        {EDSDKLib::OsPlatform::Linux, true, 0},
    };
    for (const EventCase& c : cases) {
        MainLoopHarness harness(c.os);
        // The SDK is marked as running inside the third pump, and the state is looked at after the
        // pump. Pass 3 therefore already fetches events, which makes three calls in passes 3, 4
        // and 5. On Linux the same steps give none.
        harness.onPump = [&](int n) {
            if (n == 3 && c.sdkRunningFromPump3) {
                harness.runState->MarkSdkRunning();
            }
            if (n == 5) {
                // A stop requested during the pump does not cut the pass short: the fifth pass
                // still makes its event call.
                harness.loop->RequestStop();
            }
            return PumpResult{MacOsHelper::CFRunLoopExitReason::Finished, 0, false};
        };
        harness.RunBounded();
        const std::vector<std::string> trace = harness.Trace();
        EXPECT_EQ(Count(trace, "pump"), 5U);
        EXPECT_EQ(Count(trace, "event"), c.events);
        if (c.events > 0) {
            EXPECT_EQ(trace, (std::vector<std::string>{"pump", "pump", "pump", "event", "pump", "event",
                                                       "pump", "event"}));
        }
        EXPECT_TRUE(harness.sawEventRecord.load());
    }
}

TEST(LumiqServerMainLoopTest, OneMainThreadItemPerPassAfterThePump) {
    MainLoopHarness harness;
    auto first = std::make_shared<RecordingItem>(harness, "first");
    auto second = std::make_shared<RecordingItem>(harness, "second");
    auto late = std::make_shared<RecordingItem>(harness, "late");
    // Queued before the loop starts. Both items wait there, and a pass takes just one, so they run
    // in passes 1 and 2 in the order they were added.
    harness.loop->EnqueueCanonOperationToRunOnMainLoopAsync(first, CancellationToken::None());
    harness.loop->EnqueueCanonOperationToRunOnMainLoopAsync(second, CancellationToken::None());
    std::thread writer;
    harness.onPump = [&](int n) {
        if (n == 4) {
            // Written from another thread while the loop waits.
            writer = std::thread([&] {
                harness.loop->EnqueueCanonOperationToRunOnMainLoopAsync(late, CancellationToken::None());
            });
        }
        // The item runs after the pump, so its entry is first seen in a later pass. Stopping on
        // the entry, not on a fixed pass number, leaves the writer thread as much time as it
        // needs.
        if (n > 4 && Count(harness.Trace(), "late") == 1) {
            harness.loop->RequestStop();
        }
        return PumpResult{MacOsHelper::CFRunLoopExitReason::Finished, 0, false};
    };
    harness.RunBounded();
    // The thread was started in pass 4, and the loop ends here only after the item has run or the
    // deadline has passed.
    writer.join();

    const std::vector<std::string> trace = harness.Trace();
    ASSERT_GE(trace.size(), 6U);
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 4),
              (std::vector<std::string>{"pump", "first", "pump", "second"}));
    const auto lateAt = std::find(trace.begin(), trace.end(), "late");
    ASSERT_NE(lateAt, trace.end());
    // Whichever pass picked the late item up, a pump comes directly before it.
    EXPECT_EQ(*(lateAt - 1), "pump");
    for (const auto& item : {first, second, late}) {
        // Even the item queued from the other thread ran on the thread of the loop.
        EXPECT_EQ(item->threadId, ThreadRegistry::CurrentManagedThreadId());
    }
}

TEST(LumiqServerMainLoopTest, ItemsLeftWhenTheLoopEndsAreAbandonedAndTheQueueRefusesMore) {
    MainLoopHarness harness;
    for (const char* name : {"a", "b", "c"}) {
        harness.loop->EnqueueCanonOperationToRunOnMainLoopAsync(
            std::make_shared<RecordingItem>(harness, name), CancellationToken::None());
    }
    // The stop is requested in the first pump. That pass still runs its item, a; then the loop
    // ends, and b and c are abandoned in queue order.
    harness.onPump = [&](int) {
        harness.loop->RequestStop();
        return PumpResult{MacOsHelper::CFRunLoopExitReason::Finished, 0, false};
    };
    harness.RunBounded();

    EXPECT_EQ(harness.Trace(), (std::vector<std::string>{"pump", "a", "abandoned b", "abandoned c"}));
    try {
        harness.loop->EnqueueCanonOperationToRunOnMainLoopAsync(std::make_shared<RecordingItem>(harness, "d"),
                                                                CancellationToken::None());
        // Reached only if the closed queue accepts an item. That would be a silent loss, since no
        // pass is left to run it.
        ADD_FAILURE() << "an ended loop took an item";
    } catch (const Lumiqhost::Canon::CanonOperationQueueClosedException& closed) {
        EXPECT_TRUE(closed.Token().IsCancellationRequested());  // the loop's own stopping token
    }
}

// The loop's end asks the application to stop from a destructor: a failing callback on the stop
// request is logged there and the loop still ends normally.
TEST(LumiqServerMainLoopTest, AFailingStopCallbackAtTheLoopsEndIsLoggedAndTheProcessLives) {
    // In place before the harness exists, so that it is already listening when the callback fails.
    Lumiq::Testing::CapturedProcessLog processLog;
    MainLoopHarness harness;
    // The registration has to be kept, or the failing callback would be gone before the loop's end
    // triggers it.
    auto broken =
        harness.lifetime->StopRequested().Register([] { throw std::runtime_error("stop callback failed"); });
    harness.onPump = [&](int) {
        harness.loop->RequestStop();
        return PumpResult{MacOsHelper::CFRunLoopExitReason::Finished, 0, false};
    };
    harness.RunBounded();

    EXPECT_TRUE(harness.StopRequested());
    EXPECT_EQ(harness.log.CountOf("Main loop stopped."), 1U);
    // Waits for the report, then checks that exactly one failure arrived and that it carries the
    // callback's own text.
    const std::vector<std::string> failures = processLog.WaitForCallbackFailures(1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("stop callback failed"), std::string::npos) << failures[0];
}

TEST(LumiqServerMainLoopTest, AnEnqueueWithACancelledTokenWritesNothing) {
    MainLoopHarness harness;
    Lumiq::Coord::CancellationTokenSource cancelled;
    cancelled.Cancel();
    // The cancelled token is noticed before anything is queued. The trace at the end therefore
    // shows neither the item nor its abandonment.
    EXPECT_THROW(harness.loop->EnqueueCanonOperationToRunOnMainLoopAsync(
                     std::make_shared<RecordingItem>(harness, "x"), cancelled.Token()),
                 Lumiq::Coord::OperationCanceledException);
    // Two full passes give a wrongly queued item the chance to run and show up.
    harness.onPump = [&](int n) {
        if (n == 2) {
            harness.loop->RequestStop();
        }
        return PumpResult{MacOsHelper::CFRunLoopExitReason::Finished, 0, false};
    };
    harness.RunBounded();
    EXPECT_EQ(harness.Trace(), (std::vector<std::string>{"pump", "pump"}));
}

// Counts passes in which the run loop still called itself waiting and reports them in one warning
// per 30 seconds. Pass 1 comes after 30 quiet seconds and is reported with count 1. Passes 2, 3
// and 4 add up silently to 3 at 29.999 seconds, pass 5 does not count, and pass 6 reaches exactly
// 30 seconds and reports 4.
TEST(LumiqServerMainLoopTest, StillWaitingPassesAreReportedOncePerWindow) {
    MainLoopHarness harness;
    const PumpResult waiting{MacOsHelper::CFRunLoopExitReason::TimedOut, 8, true};
    const PumpResult quiet{MacOsHelper::CFRunLoopExitReason::HandledSource, 2, false};
    harness.onPump = [&](int n) {
        switch (n) {
            case 1:
                harness.clock.Advance(
                    std::chrono::seconds(30));  // 30 quiet seconds: reported at once, count 1
                return waiting;
            case 2:
            case 3:
                return waiting;
            case 4:
                harness.clock.Advance(std::chrono::milliseconds(29999));
                return waiting;
            case 5:
                return quiet;  // not counted
            case 6:
                harness.clock.Advance(std::chrono::milliseconds(1));  // exactly 30 s: reported, count 4
                return waiting;
            default:
                harness.loop->RequestStop();
                return waiting;  // count 1 in the new window: silent
        }
    };
    harness.RunBounded();

    std::vector<CapturedLine> warnings;
    // Only warnings are kept, as the ordinary start and stop lines are in the log too.
    for (const CapturedLine& line : harness.log.Lines()) {
        if (line.level == LogLevel::Warning) {
            warnings.push_back(line);
        }
    }
    // Builds the expected line for a given count. The 8 and TimedOut in it come from the scripted
    // result above.
    const auto report = [](int count) {
        return CapturedLine{LogLevel::Warning,
                            "CFRunLoop still reported itself waiting after 8 wake-up attempts, " +
                                std::to_string(count) +
                                " time(s) in the last 30s. Last exit reason: TimedOut.",
                            false};
    };
    EXPECT_EQ(warnings, (std::vector<CapturedLine>{report(1), report(4)}));
}

TEST(LumiqServerMainLoopTest, RunningOffTheMainThreadFailsWithBothIds) {
    const std::int32_t mainId = ThreadRegistry::CurrentManagedThreadId();
    // The constructing thread is named as the main one, and the loop is then started from another.
    MainLoopHarness harness(EDSDKLib::OsPlatform::Osx, mainId);
    std::string failure;
    std::int32_t otherId = -1;
    bool otherIsMain = true;
    std::thread other([&] {
        otherId = ThreadRegistry::CurrentManagedThreadId();
        otherIsMain = harness.loop->IsRunningOnMainThread();
        // Caught inside the thread, because an exception that leaves a thread function ends the
        // process.
        try {
            harness.loop->RunMainLoop();
        } catch (const std::logic_error& e) {
            failure = e.what();
        }
    });
    // After the join, the plain variables written by the thread can be read without a lock.
    other.join();

    const std::string expected = "Application is running on thread ID " + std::to_string(otherId) +
                                 ", but it should be running on thread ID " + std::to_string(mainId) + ".";
    EXPECT_EQ(failure, expected);
    // The text is both thrown and logged, so the cause is found even if the exception is swallowed
    // further up.
    EXPECT_EQ(harness.log.CountOf(expected), 1U);
    EXPECT_EQ(harness.pumps.load(), 0);
    // A loop that could not start still asks the application to stop, so the host does not live on
    // without it.
    EXPECT_TRUE(harness.StopRequested());
    EXPECT_FALSE(otherIsMain);
    EXPECT_TRUE(harness.loop->IsRunningOnMainThread());
    EXPECT_TRUE(harness.loop->CheckRunningOnMainThread(true));
}

TEST(LumiqServerMainLoopTest, APumpFailureEndsTheLoopWithTheLockReleasedAndTheRecordCleared) {
    // Lets the failure happen once in the run-loop call and once in the event call, as both must
    // be cleaned up in the same way.
    for (const bool failInEvent : {false, true}) {
        MainLoopHarness harness;
        // Without this the event call would not be made, and the second round would have nothing
        // to fail in.
        harness.runState->MarkSdkRunning();
        const auto fail = [] { throw std::runtime_error("run loop broke"); };
        harness.onPump = [&](int n) {
            if (n == 2 && !failInEvent) {
                fail();
            }
            return PumpResult{MacOsHelper::CFRunLoopExitReason::Finished, 0, false};
        };
        harness.onEvent = [&] {
            // The event call has no number of its own, so the pump count tells that this is the
            // second pass.
            if (harness.pumps.load() == 2 && failInEvent) {
                fail();
            }
        };
        harness.RunBounded();

        const std::vector<CapturedLine> lines = harness.log.Lines();
        ASSERT_GE(lines.size(), 2U);
        // The last two lines are the error and the end of the loop, in that order. The error text
        // is the same for both places of failure.
        EXPECT_EQ(lines[lines.size() - 2],
                  (CapturedLine{LogLevel::Error, "Error while calling MacOsHelper.CallRunLoop", true}));
        EXPECT_EQ(lines.back(), (CapturedLine{LogLevel::Debug, "Main loop stopped.", false}));
        EXPECT_TRUE(harness.StopRequested());
        EXPECT_EQ(harness.tracker->CurrentOperation(), nullptr);
        // Released even though the exception came while it was held; otherwise other SDK users
        // would wait for ever.
        EXPECT_FALSE(harness.synchronization->SdkLock().IsHeld());
        // A request after the loop has ended is harmless and still writes its line, since this is
        // the first one.
        harness.loop->RequestStop();
        EXPECT_EQ(harness.log.Messages().back(), "Main loop stop requested.");
    }
}

TEST(LumiqServerMainLoopTest, AVersionLoggingFailurePropagatesAfterTheStopRequest) {
    MainLoopHarness harness;
    harness.versionLogger->action = [] { throw std::runtime_error("no version"); };
    // The exception passes through the loop to its caller, unlike a pump failure, which is logged
    // and ends the loop normally.
    EXPECT_THROW(harness.RunBounded(), std::runtime_error);
    EXPECT_EQ(harness.pumps.load(), 0);
    // The start line is missing, which shows that the versions are logged before it. The closing
    // line and the stop request still come, as they belong to the loop's cleanup.
    EXPECT_EQ(harness.log.Messages(), (std::vector<std::string>{"Main loop stopped."}));
    EXPECT_TRUE(harness.StopRequested());
}

}  // namespace
}  // namespace Lumiqhost::Infrastructure::MainLoop
