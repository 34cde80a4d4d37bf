#include "sdk/Canon/Threading/LockingStrategyFactory.hpp"

#include <utility>

#include "sdk/Canon/Threading/ExclusiveRunLockingStrategy.hpp"

namespace Lumiqhost::Canon::Threading {

LockingStrategyFactory::LockingStrategyFactory(std::shared_ptr<IEdSdkThreadSynchronization> synchronization)
    : synchronization_(std::move(synchronization)) {}

std::unique_ptr<ILockingStrategy> LockingStrategyFactory::Create() {
    return std::make_unique<ExclusiveRunLockingStrategy>(synchronization_);
}

}  // namespace Lumiqhost::Canon::Threading
