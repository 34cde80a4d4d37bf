#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "base/coord/ThreadStarter.hpp"

namespace Lumiq::Coord {

namespace Detail {
class CancellationState;
}

// The process's one timer thread ("TimerService"), which cancels sources at their deadlines
// (CancellationTokenSource::CancelAfter). Started on first use and never stopped: it lives until the
// process ends, so threads still running during the process's exit can use it. It blocks every
// signal. Deadlines hold the state weakly: a source that is gone is not kept alive by its deadline.
//
// If the thread cannot be started, Arm throws what the start threw (std::system_error from
// std::thread), the service stays not running, the caller's signal mask is as it was, and the next Arm
// tries again.
class TimerService {
  public:
    using ThreadStarter = Coord::ThreadStarter;

    static TimerService& Instance();

    // A service of its own (tests inject the starter); an empty starter means std::thread. Once its
    // thread has started, the service must never be destroyed (the thread runs until the process ends).
    explicit TimerService(ThreadStarter starter);

    // Returns an id for Disarm (never 0).
    std::uint64_t Arm(std::chrono::steady_clock::time_point due,
                      std::weak_ptr<Detail::CancellationState> state);
    // Forgets a deadline that has not fired yet; a deadline that is firing right now still fires.
    void Disarm(std::uint64_t id);

    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

  private:
    void StartThread();
    void Run();

    struct Entry {
        std::chrono::steady_clock::time_point due;
        std::weak_ptr<Detail::CancellationState> state;
    };

    const ThreadStarter starter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> order_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::uint64_t nextId_ = 1;
    // The deadline the thread sleeps until (max: no deadline; min: awake), guarded by mutex_.
    std::chrono::steady_clock::time_point waitingUntil_ = std::chrono::steady_clock::time_point::min();
    bool running_ = false;
};

}  // namespace Lumiq::Coord
