// Pending timers: no tick before a due time, one tick or periodic ticks after, re-arming, disposal.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "base/util/ThreadTimer.hpp"
#include "base/util/TimerFactory.hpp"
#include "testing/FakeMonotonicClock.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Utils {
namespace {

using namespace std::chrono_literals;

class TickCounter {
  public:
    void Tick() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    bool WaitFor(int count, std::chrono::milliseconds bound = 5000ms) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return count_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Timers over a fake clock: time moves only when the test moves it, and a "no tick" check holds once
// the timer's thread has looked at its schedule after the move.
class FakeClockTimers : public ::testing::Test {
  protected:
    std::unique_ptr<ITimer> Create() {
        return factory_.CreatePending([this] { ticks_.Tick(); });
    }

    // Moves the clock and waits until the timer's thread has seen the new time (two fresh looks, so
    // one began after the move).
    bool AdvanceAndSettle(const std::unique_ptr<ITimer>& timer, std::chrono::nanoseconds delta) {
        clock_.Advance(delta);
        const auto& threadTimer = static_cast<const ThreadTimer&>(*timer);
        const std::uint64_t seen = threadTimer.ScheduleChecks();
        return Lumiq::Testing::WaitUntil([&] { return threadTimer.ScheduleChecks() >= seen + 2; });
    }

    Lumiq::Testing::FakeMonotonicClock clock_;
    TimerFactory factory_{&clock_};
    TickCounter ticks_;
};

TEST_F(FakeClockTimers, APendingTimerNeverTicksUntilItsDueTimeIsSet) {
    auto timer = Create();
    clock_.Advance(1h);
    EXPECT_EQ(ticks_.Count(), 0);
    ASSERT_TRUE(timer->Change(0ms, ITimer::kInfinite));
    ASSERT_TRUE(ticks_.WaitFor(1));
    ASSERT_TRUE(AdvanceAndSettle(timer, 1h));
    EXPECT_EQ(ticks_.Count(), 1);  // once, no period
}

TEST_F(FakeClockTimers, ReArmingReplacesTheEarlierDueTime) {
    auto timer = Create();
    ASSERT_TRUE(timer->Change(60ms, ITimer::kInfinite));
    ASSERT_TRUE(timer->Change(ITimer::kInfinite, ITimer::kInfinite));
    ASSERT_TRUE(AdvanceAndSettle(timer, 120ms));
    EXPECT_EQ(ticks_.Count(), 0);
    ASSERT_TRUE(timer->Change(40ms, ITimer::kInfinite));
    ASSERT_TRUE(AdvanceAndSettle(timer, 39ms));
    EXPECT_EQ(ticks_.Count(), 0) << "ticked before its due time";
    clock_.Advance(1ms);
    ASSERT_TRUE(ticks_.WaitFor(1));
}

TEST_F(FakeClockTimers, PeriodicTicksStopWhenDisposed) {
    auto timer = Create();
    ASSERT_TRUE(timer->Change(0ms, 5ms));
    ASSERT_TRUE(ticks_.WaitFor(1));
    for (int tick = 2; tick <= 3; ++tick) {
        clock_.Advance(5ms);
        ASSERT_TRUE(ticks_.WaitFor(tick));
    }
    timer->Dispose();  // joins the timer's thread: no tick can come after it
    const int afterDispose = ticks_.Count();
    clock_.Advance(30ms);
    EXPECT_EQ(ticks_.Count(), afterDispose);
    EXPECT_FALSE(timer->Change(0ms, ITimer::kInfinite));
}

TEST(TimerFactory, DisposeWaitsForARunningTickAndATickMayDisposeItsTimer) {
    std::atomic<bool> tickRunning{false};
    std::atomic<bool> tickDone{false};
    TimerFactory factory;
    auto slow = factory.CreatePending([&] {
        tickRunning = true;
        std::this_thread::sleep_for(50ms);
        tickDone = true;
    });
    slow->Change(0ms, ITimer::kInfinite);
    while (!tickRunning) {
        std::this_thread::yield();
    }
    slow->Dispose();
    EXPECT_TRUE(tickDone);

    // The tick destroys its own timer; what the tick touches lives on the heap, owned by the tick itself.
    struct SelfDisposing {
        std::mutex mutex;
        std::unique_ptr<ITimer> timer;
        TickCounter ticks;
    };
    auto shared = std::make_shared<SelfDisposing>();
    {
        std::lock_guard lock(shared->mutex);
        shared->timer = factory.CreatePending([shared] {
            std::unique_ptr<ITimer> doomed;
            {
                std::lock_guard inner(shared->mutex);
                doomed = std::move(shared->timer);
            }
            doomed.reset();
            shared->ticks.Tick();
        });
        shared->timer->Change(0ms, 5ms);
    }
    ASSERT_TRUE(shared->ticks.WaitFor(1));
    // The ended thread drops the timer's state and with it the tick's copy: then no tick can follow.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return shared.use_count() == 1; }));
    EXPECT_EQ(shared->ticks.Count(), 1);
}

}  // namespace
}  // namespace Lumiqhost::Utils
