// Pending timers: no tick before a due time, one tick or periodic ticks after, re-arming, disposal.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/util/TimerFactory.hpp"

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

TEST(TimerFactory, APendingTimerNeverTicksUntilItsDueTimeIsSet) {
    TickCounter ticks;
    TimerFactory factory;
    auto timer = factory.CreatePending([&] { ticks.Tick(); });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.Count(), 0);
    ASSERT_TRUE(timer->Change(0ms, ITimer::kInfinite));
    ASSERT_TRUE(ticks.WaitFor(1));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks.Count(), 1);  // once, no period
}

TEST(TimerFactory, ReArmingReplacesTheEarlierDueTime) {
    TickCounter ticks;
    TimerFactory factory;
    auto timer = factory.CreatePending([&] { ticks.Tick(); });
    ASSERT_TRUE(timer->Change(60ms, ITimer::kInfinite));
    ASSERT_TRUE(timer->Change(ITimer::kInfinite, ITimer::kInfinite));
    std::this_thread::sleep_for(120ms);
    EXPECT_EQ(ticks.Count(), 0);
    auto armedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(timer->Change(40ms, ITimer::kInfinite));
    ASSERT_TRUE(ticks.WaitFor(1));
    EXPECT_GE(std::chrono::steady_clock::now() - armedAt, 40ms);
}

TEST(TimerFactory, PeriodicTicksStopWhenDisposed) {
    TickCounter ticks;
    TimerFactory factory;
    auto timer = factory.CreatePending([&] { ticks.Tick(); });
    ASSERT_TRUE(timer->Change(0ms, 5ms));
    ASSERT_TRUE(ticks.WaitFor(3));
    timer->Dispose();
    int afterDispose = ticks.Count();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks.Count(), afterDispose);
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
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(shared->ticks.Count(), 1);
}

}  // namespace
}  // namespace Lumiqhost::Utils
