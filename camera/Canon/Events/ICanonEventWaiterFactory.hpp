/*
 * Declares two ways to get a shared event waiter, which take the same arguments and differ only in
 * when the timeout begins to count.
 */
#pragma once

#include <chrono>
#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Events/CanonEventWaiter.hpp"

namespace Lumiqhost::Canon::Events {

// Makes event waiters: Create starts the timeout at once, CreateDeferred when the waiter is started.
// Any thread.
class ICanonEventWaiterFactory {
  public:
    virtual ~ICanonEventWaiterFactory() = default;

    // For a wait that begins now: with a timeout of 5000 ms, 1000 ms spent before waiting leaves
    // 4000. The timeout and the quiet period have the same type, so swapped arguments still
    // compile.
    virtual std::shared_ptr<CanonEventWaiter> Create(Values::Event::CanonEventKind kinds,
                                                     std::chrono::milliseconds timeout,
                                                     std::chrono::milliseconds quietPeriod,
                                                     const Lumiq::Coord::CancellationToken& token,
                                                     CanonEventWaiter::Predicate predicate) = 0;
    // For a waiter prepared ahead of an action: time spent before the waiter is started does not
    // use up the timeout.
    virtual std::shared_ptr<CanonEventWaiter> CreateDeferred(Values::Event::CanonEventKind kinds,
                                                             std::chrono::milliseconds timeout,
                                                             std::chrono::milliseconds quietPeriod,
                                                             const Lumiq::Coord::CancellationToken& token,
                                                             CanonEventWaiter::Predicate predicate) = 0;
};

}  // namespace Lumiqhost::Canon::Events
