#pragma once

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/CanonSdkShutdownTrigger.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon {

// Stops the SDK in order: downloads cancelled and awaited, queued events drained, every camera reference
// released, the SDK terminated, the state store cleared. Any thread; one run at a time (a second caller
// waits its turn with its own token, then finds the SDK stopped and skips). Every SDK call goes through
// the operation queue, so the executor and the main loop must still run.
//
// The result is the SDK terminate's, or the success "EDSDK is not initialized." (EdsError 0) when there
// was nothing to stop. Throws: OperationCanceledException when the token ends a wait; the first error of
// the cancel, drain or release steps (Lumiq::Coord::TimeoutException when downloads outlast their limit)
// after the terminate and the store's clear have run; any error of the terminate itself, at once.
class ICanonSdkShutdownSequence {
  public:
    virtual ~ICanonSdkShutdownSequence() = default;

    virtual CanonOperationResult<> TerminateAsync(CanonSdkShutdownTrigger trigger,
                                                  const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon
