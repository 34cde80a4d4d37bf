#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace Lumiq::Coord::Detail {

// The shared state behind a cancellation source and its tokens. Not used directly: go through
// CancellationTokenSource, CancellationToken and CancellationTokenRegistration.
//
// Cancel runs the registered callbacks on the cancelling thread, newest first, outside the state's
// mutex. Removing a callback that is running on another thread waits until it has returned, so a
// callback never outlives what it refers to.
class CancellationState {
  public:
    bool IsCancellationRequested() const noexcept { return cancelled_.load(std::memory_order_acquire); }

    // Stores the callback and returns its id; returns 0 without storing it when already cancelled.
    std::uint64_t TryAdd(std::function<void()> callback);

    // Forgets a callback. If it is running on another thread, waits until it has returned.
    void Remove(std::uint64_t id);

    // Returns true when this call made the state cancelled. Runs every callback; a callback's exception
    // goes to CancellationCallbackErrorHandler, never to the caller.
    bool Cancel() noexcept;

    // Blocks until cancelled or until the timeout ran out; returns whether it is cancelled.
    bool WaitFor(std::chrono::nanoseconds timeout);
    void Wait();

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> cancelled_{false};
    std::map<std::uint64_t, std::function<void()>> callbacks_;
    std::uint64_t nextId_ = 1;
    std::uint64_t runningId_ = 0;
    std::thread::id cancellingThread_;
};

}  // namespace Lumiq::Coord::Detail
