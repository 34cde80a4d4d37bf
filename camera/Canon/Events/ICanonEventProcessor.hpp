#pragma once

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::Canon::Events {

// The consumer of the pending-event queue: handles one record at a time, in arrival order, and then
// notifies the observers. ProcessPendingEventsAsync runs on the event-processing worker's thread until
// its token is cancelled (OperationCanceledException); a record that fails is logged and the next taken.
class ICanonEventProcessor {
  public:
    virtual ~ICanonEventProcessor() = default;

    virtual void ProcessPendingEventsAsync(const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Events
