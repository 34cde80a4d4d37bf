#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "base/coord/CancellationToken.hpp"

namespace Lumiq::Coord {

// A first-come-first-served, non-re-entrant lock whose wait a token can end.
//
// - Release hands the lock straight to the longest waiter: nobody can overtake a waiter.
// - A free lock that nobody waits for is taken at once, even with a cancelled token; a held lock (or
//   one with waiters) refuses a cancelled token at once with OperationCanceledException. TryAcquire
//   is the same without an exception.
// - A waiter whose token fires gives up with OperationCanceledException; the holder keeps the lock.
//   A waiter that was handed the lock before its token fired owns it and must release it.
// - The holder is the thread that acquired the lock (or was handed it). If it waits for the lock
//   again, Acquire throws LockRecursionException instead of hanging. A handle moved to another
//   thread keeps that record, so the acquiring thread still counts as the holder.
//
// The lock must outlive its handles.
class FifoLock {
  public:
    // Releases the lock when destroyed or on Release; move-only; empty when default made, moved from
    // or released.
    class Releaser {
      public:
        Releaser() = default;
        Releaser(Releaser&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
        Releaser& operator=(Releaser&& other) noexcept {
            if (this != &other) {
                Release();
                lock_ = std::exchange(other.lock_, nullptr);
            }
            return *this;
        }
        Releaser(const Releaser&) = delete;
        Releaser& operator=(const Releaser&) = delete;
        ~Releaser() { Release(); }

        void Release() noexcept {
            if (FifoLock* lock = std::exchange(lock_, nullptr)) {
                lock->ReleaseHeld();
            }
        }
        explicit operator bool() const noexcept { return lock_ != nullptr; }

      private:
        friend class FifoLock;
        explicit Releaser(FifoLock* lock) : lock_(lock) {}
        FifoLock* lock_ = nullptr;
    };

    FifoLock() = default;
    FifoLock(const FifoLock&) = delete;
    FifoLock& operator=(const FifoLock&) = delete;

    [[nodiscard]] Releaser Acquire(const CancellationToken& token);
    // Takes the lock only if it is free and nobody waits; an empty handle otherwise.
    [[nodiscard]] Releaser TryAcquire();

    bool IsHeld() const;
    // Whether the calling thread is the holder (see above), for code that must run under the lock.
    bool IsHeldByCurrentThread() const;
    // How many threads wait for the lock right now.
    std::size_t WaiterCount() const;

  private:
    struct Waiter {
        std::thread::id thread;
        std::condition_variable wake;
        bool granted = false;
        bool abandoned = false;
    };

    void ReleaseHeld() noexcept;

    mutable std::mutex mutex_;
    bool held_ = false;
    std::thread::id holder_;
    std::deque<Waiter*> waiters_;
};

}  // namespace Lumiq::Coord
