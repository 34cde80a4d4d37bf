/*
 * Gives back one SDK reference through the lifecycle service under a time limit of its own,
 * turning any exception into an error log entry.
 */
#include "camera/Canon/State/Impl/ReferenceRelease.hpp"

#include <exception>

#include "base/coord/CancellationTokenSource.hpp"

namespace Lumiqhost::Canon::State::Impl {

void ReleaseTakenReference(const CameraModelServices& services, const Lumiq::Log::Logger& logger,
                           EDSDKLib::EdsRef reference, const std::string& resourceName) noexcept {
    try {
        Lumiq::Coord::CancellationTokenSource bound;
        bound.CancelAfter(services.ReleaseTimeout);
        services.Lifecycle->ReleaseResourceAsync(reference, resourceName, bound.Token(), true);
    } catch (...) {
        logger.Error(std::current_exception(),
                     "Release of {ResourceName} did not run; the reference is given up.", resourceName);
    }
}

}  // namespace Lumiqhost::Canon::State::Impl
