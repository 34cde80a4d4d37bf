#include "sdk/EDSDKLib/Utils/Mac/MacEdsdkPlatformCleanup.hpp"

#include <exception>
#include <stdexcept>

namespace EDSDKLib::Utils::Mac {

MacEdsdkPlatformCleanup::MacEdsdkPlatformCleanup(Lumiq::Log::Logger logger, EdsdkBinding& binding,
                                                 LibUsbResetHelper& libUsb,
                                                 const Lumiq::Coord::FifoLock* sdkLock)
    : logger_(std::move(logger)), binding_(binding), libUsb_(libUsb), sdkLock_(sdkLock) {}

void MacEdsdkPlatformCleanup::PostTerminateCleanup() noexcept {
    try {
        const int devicesReset = libUsb_.ResetAllCanonDevices(logger_);
        logger_.Information("macOS cleanup: libusb reset {DevicesReset} Canon device(s)", devicesReset);
    } catch (...) {
        logger_.Warning(std::current_exception(), "macOS cleanup: libusb reset failed");
    }
    ReloadEdsdkNativeLibrary(logger_, binding_, sdkLock_);
}

void MacEdsdkPlatformCleanup::ReloadEdsdkNativeLibrary(const Lumiq::Log::Logger& logger,
                                                       EdsdkBinding& binding,
                                                       const Lumiq::Coord::FifoLock* sdkLock) noexcept {
    try {
        if (sdkLock != nullptr && !sdkLock->IsHeldByCurrentThread()) {
            throw std::logic_error("EdsdkBinding::Reload needs the SDK lock held by the calling thread.");
        }
        const EdsdkBinding::ReloadResult result = binding.Reload();
        switch (result.Outcome) {
            case EdsdkBinding::ReloadOutcome::LoadFailed:
                logger.Warning("EDSDK reload: failed to load '{LibraryName}'", binding.LibraryPath());
                break;
            case EdsdkBinding::ReloadOutcome::ReloadFailed:
                logger.Error("EDSDK reload: FAILED to reload library");
                break;
            case EdsdkBinding::ReloadOutcome::Reloaded:
                logger.Information("EDSDK reload: handle=0x{Handle:X} (same={Same})", result.Handle,
                                   result.Same);
                break;
        }
    } catch (...) {
        logger.Error(std::current_exception(), "EDSDK reload failed");
    }
}

}  // namespace EDSDKLib::Utils::Mac
