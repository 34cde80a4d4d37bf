#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "camera/Canon/Events/ICanonEventObserver.hpp"
#include "camera/Canon/Events/ICanonEventProcessingWaiter.hpp"
#include "camera/Canon/Events/ICanonEventWaiterFactory.hpp"

namespace Lumiqhost::Canon::Events {

// The active event waiters, and the observer (the last one of the event processing, kinds All) that
// hands each event to the waiters it counts for. Waits are added and removed from any thread while the
// processing thread delivers events: the list sits behind a mutex and is copied out per event, so no
// waiter's code runs under it.
class CanonEventWaiterNotifier final : public ICanonEventObserver, public ICanonEventProcessingWaiter {
  public:
    explicit CanonEventWaiterNotifier(std::shared_ptr<ICanonEventWaiterFactory> factory)
        : factory_(std::move(factory)) {}

    Values::Event::CanonEventKind EventKind() const override { return Values::Event::CanonEventKind::All; }
    void OnEvent(const Values::Event::CanonEventArgs& eventArgs,
                 const std::shared_ptr<State::CameraListItem>& camera) override;

    void WaitForEventProcessingCoreAsync(Values::Event::CanonEventKind kinds,
                                         CanonEventWaiter::Predicate predicate,
                                         std::chrono::milliseconds timeout,
                                         std::chrono::milliseconds quietPeriod,
                                         const Lumiq::Coord::CancellationToken& token) override;
    CanonEventWaitHandle PrepareWaitForEventProcessingCore(
        Values::Event::CanonEventKind kinds, CanonEventWaiter::Predicate predicate,
        std::chrono::milliseconds timeout, std::chrono::milliseconds quietPeriod,
        const Lumiq::Coord::CancellationToken& token) override;

    std::size_t ActiveWaiterCount() const;

  private:
    void Add(const std::shared_ptr<CanonEventWaiter>& waiter);
    void Remove(const std::shared_ptr<CanonEventWaiter>& waiter) noexcept;

    const std::shared_ptr<ICanonEventWaiterFactory> factory_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<CanonEventWaiter>> waiters_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Canon::Events
