#pragma once

#include "sdk/Canon/Threading/IEdSdkThreadSynchronization.hpp"

namespace Lumiqhost::Canon::Threading {

// One per process; must outlive every release handle of its lock.
class EdSdkThreadSynchronization final : public IEdSdkThreadSynchronization {
  public:
    Lumiq::Coord::FifoLock& SdkLock() noexcept override { return sdkLock_; }

  private:
    Lumiq::Coord::FifoLock sdkLock_;
};

}  // namespace Lumiqhost::Canon::Threading
