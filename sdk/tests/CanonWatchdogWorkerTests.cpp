/*
 * Runs the watchdog's real loop against a fixed in-flight record and a fake clock, and checks when
 * it aborts the process. The clock is set once, when the rig is built, so a call's age is chosen
 * up front and does not grow. The loop has its own thread: tests start it, wait for the stopped
 * line in the log or for a number of tracker reads, and then look at the terminator's reason and
 * the log. An abort ends the loop, because the fake terminator throws.
 */
#include "sdk/Canon/CanonWatchdogWorker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/host/ApplicationLifetime.hpp"
#include "sdk/Canon/CanonProcessAbort.hpp"
#include "sdk/tests/FakeProcessTerminator.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/FakeMonotonicClock.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon {
namespace {

using namespace std::chrono_literals;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::WaitUntil;

// A tracker holding one fixed record (or none), counting how often the watchdog read it.
class FixedTracker final : public ICanonInFlightOperationTracker {
  public:
    // The record is copied once into a shared constant object, and a null pointer stands for no
    // operation.
    explicit FixedTracker(std::optional<CanonInFlightOperation> record)
        : record_(record ? std::make_shared<const CanonInFlightOperation>(*record) : nullptr) {}
    void OperationQueued(std::string_view, std::int32_t) override {}
    void OperationStarted(std::string_view, std::int32_t) override {}
    void OperationFinished(std::int32_t) noexcept override {}
    // Gives no duration even while a record exists, so an abort in these tests must rest on
    // CurrentOperation() and the clock.
    std::optional<std::chrono::nanoseconds> CurrentDuration() const override { return std::nullopt; }
    std::shared_ptr<const CanonInFlightOperation> CurrentOperation() const noexcept override {
        ++reads;
        return record_;
    }
    // Shows how many checks took place. Atomic because the loop thread writes it while the test
    // thread reads it, and mutable because CurrentOperation() is const.
    mutable std::atomic<int> reads{0};

  private:
    const std::shared_ptr<const CanonInFlightOperation> record_;
};

// The watchdog over a fixed record, the real process abort (no grace) and a fake terminator. The record
// was made at timestamp 0; the clock stands at `age`.
struct WatchdogRig {
    // The default interval of 1ms lets several checks happen quickly. The settings are written
    // before the worker is made, so it finds them whether it reads them at construction or at
    // start.
    WatchdogRig(std::int32_t limitSeconds, const std::optional<CanonInFlightOperation>& record,
                std::chrono::nanoseconds age, std::chrono::milliseconds interval = 1ms)
        : clock(age.count()), tracker(std::make_shared<FixedTracker>(record)) {
        configuration->SetEdsdkWatchdogTimeoutSeconds(limitSeconds);
        // Without a grace the abort goes straight to the terminator, with no wait and no shutdown
        // warnings.
        configuration->SetEdsdkWatchdogAbortGraceSeconds(0);
        auto processAbort = std::make_shared<CanonProcessAbort>(
            terminator, std::make_shared<Lumiq::Host::ApplicationLifetime>(), configuration, log.Factory());
        worker = std::make_unique<CanonWatchdogWorker>(tracker, processAbort, configuration, log.Factory(),
                                                       clock, interval);
    }

    std::vector<std::string> Messages(LogLevel level) const {
        std::vector<std::string> messages;
        for (const Lumiq::Testing::CapturedLine& line : log.Lines()) {
            if (line.level == level) {
                messages.push_back(line.message);
            }
        }
        return messages;
    }
    // Relies on the loop's closing log line, which must appear exactly once.
    bool Stopped() const { return log.CountOf("EDSDK watchdog stopped.") == 1; }

    Lumiq::Testing::CapturedLog log;
    Lumiq::Testing::FakeMonotonicClock clock;
    std::shared_ptr<FixedTracker> tracker;
    std::shared_ptr<Configuration::LumiqServerConfiguration> configuration =
        std::make_shared<Configuration::LumiqServerConfiguration>();
    std::shared_ptr<Canon::FakeProcessTerminator> terminator =
        std::make_shared<Canon::FakeProcessTerminator>();
    // Declared last, so it is destroyed first and its loop thread is gone before the log, clock
    // and tracker are.
    std::unique_ptr<CanonWatchdogWorker> worker;
};

// A call on thread 7 with start timestamp 0, so the clock's reading is also the call's age.
CanonInFlightOperation Record(CanonOperationPhase phase) {
    return CanonInFlightOperation{"RescanAsync", phase, 7, 0};
}

// An empty `expectedReason` means that the watchdog must not abort.
struct WatchCase {
    const char* name;
    std::optional<CanonInFlightOperation> record;
    std::chrono::nanoseconds age;
    std::optional<std::string> expectedReason;
};

class CanonWatchdogCheckTest : public testing::TestWithParam<WatchCase> {};

TEST_P(CanonWatchdogCheckTest, AbortsOnlyForACallExecutingPastTheLimit) {
    const WatchCase& c = GetParam();
    WatchdogRig rig(60, c.record, c.age);
    rig.worker->StartAsync(Lumiq::Coord::CancellationToken::None());

    if (c.expectedReason) {
        // No StopAsync here: the abort has to end the loop by itself. The reason is stored before
        // the terminator throws, so it is there once the loop has stopped.
        ASSERT_TRUE(WaitUntil([&] { return rig.Stopped(); }));
        EXPECT_EQ(rig.terminator->Reason(), c.expectedReason);
        EXPECT_EQ(rig.Messages(LogLevel::Critical), std::vector<std::string>{*c.expectedReason});
    } else {
        // The absence of an abort proves something only if checks really ran, hence the wait for
        // three reads. The loop is then stopped before the assertions, so no late check can slip
        // past them.
        ASSERT_TRUE(WaitUntil([&] { return rig.tracker->reads.load() >= 3; }));
        rig.worker->StopAsync(Lumiq::Coord::CancellationToken::None());
        ASSERT_TRUE(WaitUntil([&] { return rig.Stopped(); }));
        EXPECT_EQ(rig.terminator->Reason(), std::nullopt);
        EXPECT_TRUE(rig.Messages(LogLevel::Critical).empty());
    }
    EXPECT_EQ(rig.Messages(LogLevel::Information),
              std::vector<std::string>{"EDSDK watchdog enabled, timeout 60s."});
}

// The limit is 60s. An age of 59.6s would round to 60s but must not abort; 64.6s does, and is
// reported as 65s, so the text is rounded and not truncated. Waiting for the lock does not count
// as executing, even after 600s.
INSTANTIATE_TEST_SUITE_P(
    Watchdog, CanonWatchdogCheckTest,
    testing::Values(
        WatchCase{"ExecutingJustBelowTheLimit", Record(CanonOperationPhase::Executing), 59600ms,
                  std::nullopt},
        WatchCase{
            "ExecutingPastTheLimit", Record(CanonOperationPhase::Executing), 64600ms,
            "EDSDK watchdog: operation 'RescanAsync' has been executing for 65s on thread 7 (limit 60s). "
            "The native call cannot be cancelled and holds the EDSDK lock, so the process is being "
            "aborted to recover."},
        WatchCase{"AwaitingTheLockForTenMinutes", Record(CanonOperationPhase::AwaitingLock), 600s,
                  std::nullopt},
        WatchCase{"NoRecord", std::nullopt, 600s, std::nullopt}),
    [](const testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

class CanonWatchdogDisabledTest : public testing::TestWithParam<std::int32_t> {};

// The record and its age would cause an abort if a single check ran, so zero reads and one log
// line show that the loop never did its work.
TEST_P(CanonWatchdogDisabledTest, OnlyTheDisabledLineAndNoCheck) {
    WatchdogRig rig(GetParam(), Record(CanonOperationPhase::Executing), 600s);
    rig.worker->StartAsync(Lumiq::Coord::CancellationToken::None());
    rig.worker->StopAsync(Lumiq::Coord::CancellationToken::None());
    rig.worker.reset();  // joins a loop thread if one was started

    EXPECT_EQ(rig.log.Messages(),
              std::vector<std::string>{"EDSDK watchdog is disabled (EdsdkWatchdogTimeoutSeconds=0)."});
    EXPECT_EQ(rig.tracker->reads.load(), 0);
    EXPECT_EQ(rig.terminator->Reason(), std::nullopt);
}

// Zero and a negative limit both disable the watchdog, and the expected line says 0 in both cases.
// The names are spelled out because a minus sign is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Watchdog, CanonWatchdogDisabledTest, testing::Values(0, -1),
                         [](const testing::TestParamInfo<std::int32_t>& info) {
                             return info.param == 0 ? std::string("Zero") : std::string("MinusOne");
                         });

// With an interval of one hour the test can pass only if the stop request wakes the waiting loop.
// Zero reads also show that the first check comes after the first interval, not at the start.
TEST(CanonWatchdogWorkerTest, StopEndsTheWaitAtOnce) {
    WatchdogRig rig(60, std::nullopt, 0s, std::chrono::hours(1));
    rig.worker->StartAsync(Lumiq::Coord::CancellationToken::None());
    rig.worker->StopAsync(Lumiq::Coord::CancellationToken::None());

    ASSERT_TRUE(WaitUntil([&] { return rig.Stopped(); }));
    EXPECT_EQ(rig.tracker->reads.load(), 0);
    EXPECT_EQ(rig.log.Lines().back(),
              (Lumiq::Testing::CapturedLine{LogLevel::Debug, "EDSDK watchdog stopped.", false}));
}

TEST(CanonWatchdogWorkerTest, AFailingCheckTurnsTheWatchdogOffForGood) {
    WatchdogRig rig(60, Record(CanonOperationPhase::Executing), 64600ms);
    rig.worker->StartAsync(Lumiq::Coord::CancellationToken::None());

    // The fake terminator leaves by an exception: the loop reports it and ends.
    ASSERT_TRUE(WaitUntil([&] { return rig.Stopped(); }));
    EXPECT_EQ(rig.log.CountOf("Unhandled exception in EDSDK watchdog."), 1U);
    // The interval is 1ms and the call is still over the limit, so a loop that carried on after
    // the exception would read again.
    EXPECT_EQ(rig.tracker->reads.load(), 1);
}

}  // namespace
}  // namespace Lumiqhost::Canon
