#pragma once

#include <memory>

#include "sdk/Canon/Threading/IEdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/ILockingStrategy.hpp"

namespace Lumiqhost::Canon::Threading {

// Makes the locking strategy for one piece of SDK work; also gives the synchronization object itself
// (the executor's event pump takes the lock through it).
class ILockingStrategyFactory {
  public:
    virtual ~ILockingStrategyFactory() = default;
    virtual std::unique_ptr<ILockingStrategy> Create() = 0;
    virtual IEdSdkThreadSynchronization& Synchronization() noexcept = 0;
};

}  // namespace Lumiqhost::Canon::Threading
