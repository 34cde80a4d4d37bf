/*
 * Passes each event to the registered waiters that count it, and offers a blocking wait and a
 * prepared one. Both register the waiter before any waiting begins and remove it before disposing
 * it. The mutex guards the list alone, so waiting and event handling run without it.
 */
#include "camera/Canon/Events/CanonEventWaiterNotifier.hpp"

#include <algorithm>
#include <exception>

#include "base/coord/ScopeExit.hpp"

namespace Lumiqhost::Canon::Events {

void CanonEventWaiterNotifier::OnEvent(const Values::Event::CanonEventArgs& eventArgs,
                                       const std::shared_ptr<State::CameraListItem>&) {
    std::vector<std::shared_ptr<CanonEventWaiter>> waiters;
    {
        std::lock_guard lock(mutex_);
        // The copy lets predicates run outside the lock and keeps each waiter alive during the
        // loop. A waiter removed meanwhile can still be called, but its disposed timer refuses the
        // change.
        waiters = waiters_;
    }
    for (const auto& waiter : waiters) {
        if (waiter->Counts(eventArgs)) {
            waiter->OnEvent(eventArgs);
        }
    }
}

void CanonEventWaiterNotifier::WaitForEventProcessingCoreAsync(Values::Event::CanonEventKind kinds,
                                                               CanonEventWaiter::Predicate predicate,
                                                               std::chrono::milliseconds timeout,
                                                               std::chrono::milliseconds quietPeriod,
                                                               const Lumiq::Coord::CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    const std::shared_ptr<CanonEventWaiter> waiter =
        factory_->Create(kinds, timeout, quietPeriod, token, std::move(predicate));
    Add(waiter);
    // Cleanup also runs when Wait throws on cancellation, so no ended waiter stays in the list.
    Lumiq::Coord::ScopeExit removeAndDispose([&]() noexcept {
        Remove(waiter);
        waiter->DisposeAsync();
    });
    waiter->Wait();
}

CanonEventWaitHandle CanonEventWaiterNotifier::PrepareWaitForEventProcessingCore(
    Values::Event::CanonEventKind kinds, CanonEventWaiter::Predicate predicate,
    std::chrono::milliseconds timeout, std::chrono::milliseconds quietPeriod,
    const Lumiq::Coord::CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    std::shared_ptr<CanonEventWaiter> waiter =
        factory_->CreateDeferred(kinds, timeout, quietPeriod, token, std::move(predicate));
    // Events count from here, before Start. If the quiet period runs out during the caller's
    // action, the later wait returns at once.
    Add(waiter);
    // The handle's callback captures this, so the notifier must outlive the handle.
    return CanonEventWaitHandle(waiter, [this, waiter]() noexcept { Remove(waiter); });
}

std::size_t CanonEventWaiterNotifier::ActiveWaiterCount() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

void CanonEventWaiterNotifier::Add(const std::shared_ptr<CanonEventWaiter>& waiter) {
    std::lock_guard lock(mutex_);
    waiters_.push_back(waiter);
}

void CanonEventWaiterNotifier::Remove(const std::shared_ptr<CanonEventWaiter>& waiter) noexcept {
    std::lock_guard lock(mutex_);
    // Matches by pointer identity; a waiter that is not in the list changes nothing.
    std::erase(waiters_, waiter);
}

}  // namespace Lumiqhost::Canon::Events
