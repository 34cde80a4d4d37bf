/*
 * Passes one SDK reference to the lifecycle operation for release and turns an exception on the
 * way into a log entry.
 */
#include "diagnostics/engine/Services/SdkReferenceRelease.hpp"

#include <exception>
#include <string>

#include "base/coord/CancellationTokenSource.hpp"

namespace Lumiqhost::Diagnostics::Services {

void SdkReferenceRelease::Release(Canon::Operations::ICanonSdkLifecycleOperation& lifecycle,
                                  EDSDKLib::EdsRef reference, std::string_view resourceName,
                                  bool zeroRequired, const Lumiq::Log::Logger& logger) noexcept {
    if (reference == nullptr) {
        return;
    }
    try {
        // Kept in a named local so that the source outlives the blocking call that uses its token.
        const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(kTimeout);
        // The result is the operation's to judge: with zeroRequired it logs a count other than 0 itself.
        static_cast<void>(
            lifecycle.ReleaseResourceAsync(reference, resourceName, bound.Token(), zeroRequired));
    } catch (...) {
        // The function is noexcept, so an exception that got past this handler would end the
        // process through std::terminate.
        logger.Error(std::current_exception(), "Failed to release resource {ResourceName}",
                     std::string(resourceName));
    }
}

}  // namespace Lumiqhost::Diagnostics::Services
