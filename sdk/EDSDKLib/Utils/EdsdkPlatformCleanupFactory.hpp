#pragma once

#include <memory>

#include "base/coord/FifoLock.hpp"
#include "base/log/LoggerFactory.hpp"
#include "sdk/EDSDKLib/Utils/IEdsdkPlatformCleanup.hpp"

namespace EDSDKLib::Utils {

// Makes the post-terminate clean-up for the service container: always the macOS one (the platform is
// fixed), with its logger from the container's logger factory.
class EdsdkPlatformCleanupFactory {
  public:
    // Throws std::logic_error "Failed to resolve logger for MacEdsdkPlatformCleanup" without a factory.
    // `sdkLock`, when given, is the EDSDK lock the clean-up checks before it reloads the library.
    static std::shared_ptr<IEdsdkPlatformCleanup> Create(const Lumiq::Log::LoggerFactory* loggerFactory,
                                                         const Lumiq::Coord::FifoLock* sdkLock = nullptr);
};

}  // namespace EDSDKLib::Utils
