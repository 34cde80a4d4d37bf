/*
 * Runs the event waits of CanonEventWaiterNotifier against real threads and the steady clock, with
 * OnEvent standing in for the camera's event delivery. A wait ends once a matching event has been
 * followed by a quiet period, or at its limit, or by cancellation. The tests tell these endings
 * apart by elapsed time, so each expected duration lies clearly on one side of the quiet period or
 * the limit. ActiveWaiterCount then shows whether a finished, disposed or cancelled wait has left
 * the notifier. A prepared wait registers first and is started later through its handle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/util/TimerFactory.hpp"
#include "camera/Canon/Events/CanonEventWaiterFactory.hpp"
#include "camera/Canon/Events/CanonEventWaiterNotifier.hpp"
#include "edsdk/EDSDK.h"
#include "testing/CapturedLog.hpp"

namespace Lumiqhost::Canon::Events {
namespace {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Values::Event::CanonEventArgs;
using Values::Event::CanonEventKind;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The waits at a tenth of their real scale: quiet 50 ms, limit 300 ms.
constexpr milliseconds kQuiet{50};
constexpr milliseconds kLimit{300};
// Shared by the tests as the event that counts for waits on Property and on All.
const CanonEventArgs kProperty =
    CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged, kEdsPropID_ISOSpeed, 0);

class CanonEventWaiterTest : public ::testing::Test {
  protected:
    // Delivers `count` property events `gap` apart on a thread of its own, as the processing does.
    std::thread Feed(int count, milliseconds gap) {
        // The thread uses the fixture through `this`, so each test joins it before returning;
        // destroying a joinable std::thread would also terminate the process.
        return std::thread([this, count, gap] {
            for (int i = 0; i < count; ++i) {
                std::this_thread::sleep_for(gap);  // pacing only: the waits' own clocks decide
                notifier.OnEvent(kProperty, nullptr);
            }
        });
    }
    static milliseconds Since(Clock::time_point start) {
        return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    }

    Lumiq::Testing::CapturedLog log;
    // Declared after `log`, whose factory it is built with, and before the reference below, which
    // binds to it; members initialize in declaration order.
    std::shared_ptr<CanonEventWaiterNotifier> notifier_ = std::make_shared<CanonEventWaiterNotifier>(
        std::make_shared<CanonEventWaiterFactory>(std::make_shared<Utils::TimerFactory>(), log.Factory()));
    CanonEventWaiterNotifier& notifier = *notifier_;
};

TEST_F(CanonEventWaiterTest, OneEventEndsTheWaitAQuietPeriodLater) {
    const auto start = Clock::now();
    std::thread feeder = Feed(1, milliseconds(20));
    notifier.WaitForEventProcessingCoreAsync(CanonEventKind::Property, nullptr, kLimit, kQuiet,
                                             CancellationToken::None());
    const milliseconds took = Since(start);
    feeder.join();
    // The feeder sleeps at least 20 ms before its event and the quiet period adds 50 ms, so 70 ms
    // is a firm lower bound. Staying under 300 ms shows that the quiet period, not the limit,
    // ended the wait.
    EXPECT_GE(took, milliseconds(20) + kQuiet);
    EXPECT_LT(took, kLimit);
    EXPECT_EQ(notifier.ActiveWaiterCount(), 0U);
}

TEST_F(CanonEventWaiterTest, ASteadyStreamEndsAtTheLimit) {
    const auto start = Clock::now();
    // 25 events 20 ms apart take at least 500 ms, well past the 300 ms limit, and each gap is
    // shorter than the 50 ms quiet period, so the stream keeps postponing a quiet end.
    std::thread feeder = Feed(25, milliseconds(20));
    notifier.WaitForEventProcessingCoreAsync(CanonEventKind::Property, nullptr, kLimit, kQuiet,
                                             CancellationToken::None());
    // Taken before the join, because the feeder goes on sending after the wait has ended and would
    // inflate the time.
    const milliseconds took = Since(start);
    feeder.join();
    EXPECT_GE(took, kLimit);
    // The upper bound of 1200 ms leaves room for a slow machine while still catching a wait that
    // the stream keeps extending.
    EXPECT_LT(took, kLimit * 4);
}

TEST_F(CanonEventWaiterTest, NoEventEndsAtTheLimitAndEventsOfOtherKindsDoNotCount) {
    const auto start = Clock::now();
    // It makes no difference whether this event comes before or after the wait registers: its kind
    // is State, so a Property wait ignores it and runs the full 300 ms.
    std::thread feeder(
        [this] { notifier.OnEvent(CanonEventArgs::ForState(kEdsStateEvent_JobStatusChanged, 0), nullptr); });
    notifier.WaitForEventProcessingCoreAsync(CanonEventKind::Property, nullptr, kLimit, kQuiet,
                                             CancellationToken::None());
    feeder.join();
    EXPECT_GE(Since(start), kLimit);
}

TEST_F(CanonEventWaiterTest, APredicateChoosesTheEventsThatCount) {
    const auto start = Clock::now();
    std::thread feeder = Feed(1, milliseconds(20));
    // The fed event has the right kind but carries the ISO speed property, not 0x999, so the
    // predicate rejects it and no quiet period starts.
    notifier.WaitForEventProcessingCoreAsync(
        CanonEventKind::Property, [](const CanonEventArgs& args) { return args.PropertyId() == 0x999; },
        kLimit, kQuiet, CancellationToken::None());
    feeder.join();
    EXPECT_GE(Since(start), kLimit);
}

TEST_F(CanonEventWaiterTest, APreparedWaitCountsEventsBeforeItStarts) {
    // The waiter is registered here, not in WaitAsync, so an event raised between the two calls is
    // not lost.
    auto handle = notifier.PrepareWaitForEventProcessingCore(CanonEventKind::All, nullptr, kLimit, kQuiet,
                                                             CancellationToken::None());
    notifier.OnEvent(kProperty, nullptr);
    // Longer than the quiet period, shorter than the limit: the early event already ended the wait.
    std::this_thread::sleep_for(kQuiet * 2);
    const auto start = Clock::now();
    handle.WaitAsync();
    // 100 ms have passed since the event, twice the quiet period, so WaitAsync should return
    // almost at once; 150 ms is slack that still excludes running to the limit.
    EXPECT_LT(Since(start), kLimit / 2);
    handle.DisposeAsync();
    EXPECT_EQ(notifier.ActiveWaiterCount(), 0U);
}

TEST_F(CanonEventWaiterTest, APreparedWaitCountsItsLimitFromTheStart) {
    auto handle = notifier.PrepareWaitForEventProcessingCore(CanonEventKind::All, nullptr, kLimit, kQuiet,
                                                             CancellationToken::None());
    // Sleeping for the whole limit before starting would leave nothing to wait for if the limit
    // ran from preparation; the full 300 ms must still follow WaitAsync.
    std::this_thread::sleep_for(kLimit);
    const auto start = Clock::now();
    handle.WaitAsync();
    EXPECT_GE(Since(start), kLimit);
}

TEST_F(CanonEventWaiterTest, AnUnstartedDisposedWaitLeavesNoWaiter) {
    {
        auto handle = notifier.PrepareWaitForEventProcessingCore(CanonEventKind::All, nullptr, kLimit, kQuiet,
                                                                 CancellationToken::None());
        EXPECT_EQ(notifier.ActiveWaiterCount(), 1U);
        handle.DisposeAsync();
        EXPECT_EQ(notifier.ActiveWaiterCount(), 0U);
        // A second disposal must be harmless and must not lower the count again.
        handle.DisposeAsync();
    }
    // An event raised after the disposal finds no waiter and must not bring one back.
    notifier.OnEvent(kProperty, nullptr);
    EXPECT_EQ(notifier.ActiveWaiterCount(), 0U);
}

TEST_F(CanonEventWaiterTest, TheCallersCancellationEndsTheWaitAsCancelled) {
    CancellationTokenSource caller;
    // No event is sent and the limit is 30 s, so only this cancellation after 30 ms can end the
    // wait inside the 10 s bound checked below.
    caller.CancelAfter(milliseconds(30));
    const auto start = Clock::now();
    EXPECT_THROW(notifier.WaitForEventProcessingCoreAsync(CanonEventKind::All, nullptr,
                                                          std::chrono::seconds(30), kQuiet, caller.Token()),
                 Lumiq::Coord::OperationCanceledException);
    EXPECT_LT(Since(start), std::chrono::seconds(10));
    EXPECT_EQ(notifier.ActiveWaiterCount(), 0U);

    CancellationTokenSource cancelled;
    cancelled.Cancel();
    // With a token that is already cancelled, preparing itself throws, so the caller gets no
    // handle to dispose; the count must therefore be zero without its help.
    EXPECT_THROW(notifier.PrepareWaitForEventProcessingCore(CanonEventKind::All, nullptr, kLimit, kQuiet,
                                                            cancelled.Token()),
                 Lumiq::Coord::OperationCanceledException);
    EXPECT_EQ(notifier.ActiveWaiterCount(), 0U);
}

}  // namespace
}  // namespace Lumiqhost::Canon::Events
