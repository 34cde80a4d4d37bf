#pragma once

#include <utility>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/OperationCanceledException.hpp"

namespace Lumiqhost::Canon {

// Thrown to a caller of the operation queue when the thread that would run its operation has ended
// (the executor's loop, or the main loop for main-thread operations): nothing was queued, nothing will
// run. It is an OperationCanceledException, so handling written for cancellations still applies, but
// Token() is the stopping token of the queue's owner, never the caller's own token: a caller tells
// "the queue is gone" from its own cancellation by the type, or by ex.Token() != myToken. Text: "The
// operation queue is closed: the thread that runs its operations has ended."
class CanonOperationQueueClosedException final : public Lumiq::Coord::OperationCanceledException {
  public:
    explicit CanonOperationQueueClosedException(Lumiq::Coord::CancellationToken ownerStoppingToken)
        : OperationCanceledException(std::move(ownerStoppingToken)) {}

    const char* what() const noexcept override {
        return "The operation queue is closed: the thread that runs its operations has ended.";
    }
};

}  // namespace Lumiqhost::Canon
