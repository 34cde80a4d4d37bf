/*
 * Keeps the callbacks of one cancellation and runs them once, newest first, on the thread that
 * cancels. A single mutex guards the map and the running id, and is released while a callback
 * runs, so callbacks may call back in. One condition variable wakes both those waiting for
 * cancellation and a Remove waiting for a running callback to end.
 */
#include "base/coord/CancellationState.hpp"

#include <exception>
#include <iterator>

#include "base/coord/CancellationCallbackErrorHandler.hpp"

namespace Lumiq::Coord::Detail {

// Returns 0 if already cancelled; the callback is then neither stored nor run.
std::uint64_t CancellationState::TryAdd(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    if (cancelled_.load(std::memory_order_relaxed)) {
        return 0;
    }
    const std::uint64_t id = nextId_++;
    callbacks_.emplace(id, std::move(callback));
    return id;
}

void CancellationState::Remove(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    if (callbacks_.erase(id) != 0) {
        return;
    }
    if (cancellingThread_ == std::this_thread::get_id()) {
        return;  // a callback that removes itself (or a sibling) while Cancel runs on this thread
    }
    // Once this returns, the callback is no longer running, so the caller may destroy what it
    // uses.
    changed_.wait(lock, [&] { return runningId_ != id; });
}

bool CancellationState::Cancel() noexcept {
    std::unique_lock lock(mutex_);
    if (cancelled_.load(std::memory_order_relaxed)) {
        return false;
    }
    cancelled_.store(true, std::memory_order_release);
    cancellingThread_ = std::this_thread::get_id();
    changed_.notify_all();
    while (!callbacks_.empty()) {
        auto newest = std::prev(callbacks_.end());
        runningId_ = newest->first;
        std::function<void()> callback = std::move(newest->second);
        // Erased before it runs, so Remove can tell a running callback from a pending one.
        callbacks_.erase(newest);
        lock.unlock();
        try {
            callback();
        } catch (...) {
            CancellationCallbackErrorHandler::Report(std::current_exception());
        }
        // Destroys the captured objects outside the lock and before Remove is woken.
        callback = nullptr;
        lock.lock();
        runningId_ = 0;
        changed_.notify_all();
    }
    cancellingThread_ = std::thread::id();
    return true;
}

bool CancellationState::WaitFor(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return cancelled_.load(std::memory_order_relaxed); });
}

void CancellationState::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return cancelled_.load(std::memory_order_relaxed); });
}

}  // namespace Lumiq::Coord::Detail
