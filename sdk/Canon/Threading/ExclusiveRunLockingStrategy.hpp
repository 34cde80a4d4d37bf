#pragma once

#include <memory>

#include "sdk/Canon/Threading/IEdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/ILockingStrategy.hpp"

namespace Lumiqhost::Canon::Threading {

// Takes the one EDSDK lock exclusively. Made per queued operation and per run of the main loop; all
// strategies share the lock of the one synchronization object.
class ExclusiveRunLockingStrategy final : public ILockingStrategy {
  public:
    explicit ExclusiveRunLockingStrategy(std::shared_ptr<IEdSdkThreadSynchronization> synchronization);

    [[nodiscard]] Lumiq::Coord::FifoLock::Releaser AcquireAsync(
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    std::shared_ptr<IEdSdkThreadSynchronization> synchronization_;
};

}  // namespace Lumiqhost::Canon::Threading
