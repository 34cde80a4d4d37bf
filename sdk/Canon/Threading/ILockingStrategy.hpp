#pragma once

#include "base/coord/CancellationToken.hpp"
#include "base/coord/FifoLock.hpp"

namespace Lumiqhost::Canon::Threading {

// How one piece of SDK work takes the EDSDK lock. AcquireAsync waits for the lock (the token ends the
// wait with OperationCanceledException) and returns the handle whose destruction releases it.
class ILockingStrategy {
  public:
    virtual ~ILockingStrategy() = default;
    [[nodiscard]] virtual Lumiq::Coord::FifoLock::Releaser AcquireAsync(
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Threading
