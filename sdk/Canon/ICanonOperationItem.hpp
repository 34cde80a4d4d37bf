#pragma once

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::Canon {

// What the executor and the main loop do with a queued item. The queues carry
// std::shared_ptr<ICanonOperationItem<CanonOperationContext<>>>: the caller and the queue share the
// item, so either side may finish first.
template <class TContext>
class ICanonOperationItem {
  public:
    virtual ~ICanonOperationItem() = default;

    // Runs the item under the EDSDK lock, at most once, and completes its caller. The token bounds only
    // the wait for the lock: when it ends that wait, OperationCanceledException leaves this call and
    // the caller gets a cancellation.
    virtual void ExecuteWithLockingAsync(const Lumiq::Coord::CancellationToken& token) = 0;

    // For a queue whose reader has ended: completes the caller as cancelled without running anything
    // (an item that already ran or was completed stays as it is).
    virtual void Abandon() noexcept = 0;
};

}  // namespace Lumiqhost::Canon
