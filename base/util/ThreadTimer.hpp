#pragma once
// A timer with its own thread, started when a due time is first set. Ticks run on that thread, one at a
// time; a tick that throws is swallowed. Destruction disposes the timer.
//
// Due times are measured on the steady clock, or on an injected monotonic clock (tests pass a fake one,
// which must outlive the timer). With an injected clock the thread looks at its schedule at least every
// millisecond, so a clock moved by hand is seen without a wake-up; ScheduleChecks tells a test that the
// thread has looked since it moved the clock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/coord/IMonotonicClock.hpp"

#include "base/util/ITimer.hpp"

namespace Lumiqhost::Utils {

class ThreadTimer final : public ITimer {
  public:
    explicit ThreadTimer(std::function<void()> callback,
                         const Lumiq::Coord::IMonotonicClock* clock = nullptr);
    ~ThreadTimer() override;

    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    bool Change(std::chrono::milliseconds dueTime, std::chrono::milliseconds period) override;
    void Dispose() override;

    // How many times the thread has looked at its schedule so far; any thread.
    std::uint64_t ScheduleChecks() const;

  private:
    // Shared with the timer's thread, so a tick may dispose and destroy its own timer.
    struct State {
        std::function<void()> callback;
        const Lumiq::Coord::IMonotonicClock* clock = nullptr;  // null: the steady clock
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<std::int64_t> due;  // a reading of Now(); guarded by mutex, as the fields below
        std::uint64_t checks = 0;
        std::chrono::milliseconds period{0};
        bool disposed = false;
    };

    static std::int64_t Now(const State& state);
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;  // guarded by state_->mutex
};

}  // namespace Lumiqhost::Utils
