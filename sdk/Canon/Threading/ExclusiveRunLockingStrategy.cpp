#include "sdk/Canon/Threading/ExclusiveRunLockingStrategy.hpp"

#include <utility>

namespace Lumiqhost::Canon::Threading {

ExclusiveRunLockingStrategy::ExclusiveRunLockingStrategy(
    std::shared_ptr<IEdSdkThreadSynchronization> synchronization)
    : synchronization_(std::move(synchronization)) {}

Lumiq::Coord::FifoLock::Releaser ExclusiveRunLockingStrategy::AcquireAsync(
    const Lumiq::Coord::CancellationToken& token) {
    return synchronization_->SdkLock().Acquire(token);
}

}  // namespace Lumiqhost::Canon::Threading
