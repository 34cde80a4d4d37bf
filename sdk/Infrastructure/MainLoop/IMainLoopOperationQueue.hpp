#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "sdk/Canon/CanonOperationContext.hpp"
#include "sdk/Canon/ICanonOperationItem.hpp"

namespace Lumiqhost::Infrastructure::MainLoop {

// The queue of operations that must run on the process main thread (the SDK start, the SDK stop and the
// clean-up after stopping), read by the main-thread loop only.
class IMainLoopOperationQueue {
  public:
    using Item = std::shared_ptr<Canon::ICanonOperationItem<Canon::CanonOperationContext<>>>;

    virtual ~IMainLoopOperationQueue() = default;

    // Writes the item for the main loop. An already cancelled token throws OperationCanceledException
    // and writes nothing. A queue whose loop has ended (its stranded items are abandoned) throws
    // Canon::CanonOperationQueueClosedException carrying the loop's stopping token.
    virtual void EnqueueCanonOperationToRunOnMainLoopAsync(Item item,
                                                           const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Infrastructure::MainLoop
