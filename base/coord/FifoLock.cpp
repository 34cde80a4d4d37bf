#include "base/coord/FifoLock.hpp"

#include <algorithm>

#include "base/coord/LockRecursionException.hpp"
#include "base/coord/OperationCanceledException.hpp"

namespace Lumiq::Coord {

FifoLock::Releaser FifoLock::Acquire(const CancellationToken& token) {
    Waiter waiter;
    waiter.thread = std::this_thread::get_id();
    {
        std::lock_guard lock(mutex_);
        if (!held_) {
            held_ = true;
            holder_ = waiter.thread;
            return Releaser(this);
        }
        if (token.IsCancellationRequested()) {
            throw OperationCanceledException(token);
        }
        if (holder_ == waiter.thread) {
            throw LockRecursionException();
        }
        waiters_.push_back(&waiter);
    }
    // The callback may run inline right here when the token fired since the check above.
    CancellationTokenRegistration giveUp = token.Register([this, &waiter] {
        std::lock_guard lock(mutex_);
        if (waiter.granted || waiter.abandoned) {
            return;
        }
        waiter.abandoned = true;
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
        waiter.wake.notify_one();
    });
    std::unique_lock lock(mutex_);
    waiter.wake.wait(lock, [&] { return waiter.granted || waiter.abandoned; });
    if (waiter.granted) {
        return Releaser(this);
    }
    throw OperationCanceledException(token);
}

FifoLock::Releaser FifoLock::TryAcquire() {
    std::lock_guard lock(mutex_);
    if (held_) {
        return Releaser();
    }
    held_ = true;
    holder_ = std::this_thread::get_id();
    return Releaser(this);
}

bool FifoLock::IsHeld() const {
    std::lock_guard lock(mutex_);
    return held_;
}

bool FifoLock::IsHeldByCurrentThread() const {
    std::lock_guard lock(mutex_);
    return held_ && holder_ == std::this_thread::get_id();
}

std::size_t FifoLock::WaiterCount() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

void FifoLock::ReleaseHeld() noexcept {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
        held_ = false;
        holder_ = std::thread::id();
        return;
    }
    Waiter* next = waiters_.front();
    waiters_.pop_front();
    next->granted = true;
    holder_ = next->thread;
    next->wake.notify_one();
}

}  // namespace Lumiq::Coord
