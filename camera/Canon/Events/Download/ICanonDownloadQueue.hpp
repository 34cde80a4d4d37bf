#pragma once

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Events/Download/CanonDownloadItem.hpp"

namespace Lumiqhost::Canon::Events::Download {

// The unbounded queue of announced files, from the event processing (its one writer) to the download
// processor (its one reader), in the order written. Never closed. EnqueueAsync never waits (a cancelled
// token raises OperationCanceledException and queues nothing); ReadAsync waits for the next item until
// its token ends the wait with OperationCanceledException.
class ICanonDownloadQueue {
  public:
    virtual ~ICanonDownloadQueue() = default;

    virtual void EnqueueAsync(CanonDownloadItem item, const Lumiq::Coord::CancellationToken& token) = 0;
    virtual CanonDownloadItem ReadAsync(const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Events::Download
