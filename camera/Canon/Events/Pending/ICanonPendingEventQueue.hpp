#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Events/Pending/ICanonPendingEvent.hpp"

namespace Lumiqhost::Canon::Events::Pending {

// The unbounded queue from the SDK callbacks (any number of writers, any thread) to the event processing
// (the one reader). A write never blocks; the queue is never completed, so the reader's loop ends only by
// its token.
class ICanonPendingEventQueue {
  public:
    virtual ~ICanonPendingEventQueue() = default;

    virtual void Write(std::shared_ptr<const ICanonPendingEvent> pendingEvent) = 0;
    // Waits for the next record in the order written; the token ends the wait with
    // OperationCanceledException.
    virtual std::shared_ptr<const ICanonPendingEvent> ReadAsync(
        const Lumiq::Coord::CancellationToken& token) = 0;
    // The next record if one arrives within `timeout`, else none.
    virtual std::optional<std::shared_ptr<const ICanonPendingEvent>> TryReadFor(
        std::chrono::nanoseconds timeout, const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Events::Pending
