#pragma once
// A timer with its own thread, started when a due time is first set. Ticks run on that thread, one at a
// time; a tick that throws is swallowed. Destruction disposes the timer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/util/ITimer.hpp"

namespace Lumiqhost::Utils {

class ThreadTimer final : public ITimer {
  public:
    explicit ThreadTimer(std::function<void()> callback);
    ~ThreadTimer() override;

    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    bool Change(std::chrono::milliseconds dueTime, std::chrono::milliseconds period) override;
    void Dispose() override;

  private:
    // Shared with the timer's thread, so a tick may dispose and destroy its own timer.
    struct State {
        std::function<void()> callback;
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<std::chrono::steady_clock::time_point> due;
        std::chrono::milliseconds period{0};
        bool disposed = false;
    };

    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;  // guarded by state_->mutex
};

}  // namespace Lumiqhost::Utils
