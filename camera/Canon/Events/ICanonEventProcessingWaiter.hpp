#pragma once

#include <chrono>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Events/CanonEventWaitHandle.hpp"

namespace Lumiqhost::Canon::Events {

// Waiting until the cameras' events of some kinds have gone quiet: now, or prepared before an action
// and started after it. Any thread. An already cancelled token raises OperationCanceledException and
// registers nothing; cancelling the token during the wait raises it too. Reaching the timeout is not an
// error: the wait simply ends.
class ICanonEventProcessingWaiter {
  public:
    virtual ~ICanonEventProcessingWaiter() = default;

    virtual void WaitForEventProcessingCoreAsync(Values::Event::CanonEventKind kinds,
                                                 CanonEventWaiter::Predicate predicate,
                                                 std::chrono::milliseconds timeout,
                                                 std::chrono::milliseconds quietPeriod,
                                                 const Lumiq::Coord::CancellationToken& token) = 0;
    virtual CanonEventWaitHandle PrepareWaitForEventProcessingCore(
        Values::Event::CanonEventKind kinds, CanonEventWaiter::Predicate predicate,
        std::chrono::milliseconds timeout, std::chrono::milliseconds quietPeriod,
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Events
