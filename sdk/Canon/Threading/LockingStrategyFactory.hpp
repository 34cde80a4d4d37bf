#pragma once

#include <memory>

#include "sdk/Canon/Threading/ILockingStrategyFactory.hpp"

namespace Lumiqhost::Canon::Threading {

// Makes an ExclusiveRunLockingStrategy over the one EDSDK synchronization object. One per process.
class LockingStrategyFactory final : public ILockingStrategyFactory {
  public:
    explicit LockingStrategyFactory(std::shared_ptr<IEdSdkThreadSynchronization> synchronization);

    std::unique_ptr<ILockingStrategy> Create() override;
    IEdSdkThreadSynchronization& Synchronization() noexcept override { return *synchronization_; }

  private:
    std::shared_ptr<IEdSdkThreadSynchronization> synchronization_;
};

}  // namespace Lumiqhost::Canon::Threading
