#pragma once

#include "base/coord/FifoLock.hpp"

namespace Lumiqhost::Canon::Threading {

// Owner of the one EDSDK lock. Every SDK call of the process is made while holding it: by queued
// operation items and by the event pumps. First come first served, not re-entrant, a waiter may give up
// through its token (the holder keeps the lock).
class IEdSdkThreadSynchronization {
  public:
    virtual ~IEdSdkThreadSynchronization() = default;
    virtual Lumiq::Coord::FifoLock& SdkLock() noexcept = 0;
};

}  // namespace Lumiqhost::Canon::Threading
