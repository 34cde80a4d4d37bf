#include "sdk/EDSDKLib/Utils/EdsdkPlatformCleanupFactory.hpp"

#include <stdexcept>

#include "sdk/EDSDKLib/Utils/Mac/MacEdsdkPlatformCleanup.hpp"

namespace EDSDKLib::Utils {

std::shared_ptr<IEdsdkPlatformCleanup> EdsdkPlatformCleanupFactory::Create(
    const Lumiq::Log::LoggerFactory* loggerFactory, const Lumiq::Coord::FifoLock* sdkLock) {
    if (loggerFactory == nullptr) {
        throw std::logic_error("Failed to resolve logger for MacEdsdkPlatformCleanup");
    }
    return std::make_shared<Mac::MacEdsdkPlatformCleanup>(
        loggerFactory->CreateLogger(Mac::MacEdsdkPlatformCleanup::kSourceContext), EdsdkBinding::Process(),
        LibUsbResetHelper::Default(), sdkLock);
}

}  // namespace EDSDKLib::Utils
