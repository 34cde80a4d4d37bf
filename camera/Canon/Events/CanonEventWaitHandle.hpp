#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "camera/Canon/Events/CanonEventWaiter.hpp"

namespace Lumiqhost::Canon::Events {

// A prepared wait: registered before an action whose events must not be missed (it counts them from
// then on), started after it. WaitAsync starts the timeout and blocks until the wait ended (throws
// OperationCanceledException when the caller's token ended it). DisposeAsync (also run by the
// destructor) removes the waiter from the notifier and disposes it, started or not; once only.
// Movable, one owner at a time.
class CanonEventWaitHandle {
  public:
    CanonEventWaitHandle(std::shared_ptr<CanonEventWaiter> waiter, std::function<void()> remove)
        : waiter_(std::move(waiter)), remove_(std::move(remove)) {}
    CanonEventWaitHandle(CanonEventWaitHandle&& other) noexcept
        : waiter_(std::move(other.waiter_)), remove_(std::exchange(other.remove_, nullptr)) {}
    CanonEventWaitHandle& operator=(CanonEventWaitHandle&&) = delete;
    CanonEventWaitHandle(const CanonEventWaitHandle&) = delete;
    CanonEventWaitHandle& operator=(const CanonEventWaitHandle&) = delete;
    ~CanonEventWaitHandle() { DisposeAsync(); }

    // Starts the timeout now, before the awaited action, for a wait whose limit counts from here.
    void Start() { waiter_->Start(); }

    void WaitAsync() {
        waiter_->Start();
        waiter_->Wait();
    }

    void DisposeAsync() noexcept {
        if (auto remove = std::exchange(remove_, nullptr)) {
            remove();
            waiter_->DisposeAsync();
        }
    }

  private:
    std::shared_ptr<CanonEventWaiter> waiter_;
    std::function<void()> remove_;
};

}  // namespace Lumiqhost::Canon::Events
