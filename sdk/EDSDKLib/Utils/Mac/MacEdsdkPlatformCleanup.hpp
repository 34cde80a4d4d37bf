#pragma once

#include <string_view>

#include "base/coord/FifoLock.hpp"
#include "base/log/Logger.hpp"
#include "sdk/EDSDKLib/EdsdkBinding.hpp"
#include "sdk/EDSDKLib/Utils/IEdsdkPlatformCleanup.hpp"
#include "sdk/EDSDKLib/Utils/LibUsbResetHelper.hpp"

namespace EDSDKLib::Utils::Mac {

// The clean-up after the SDK has been terminated: reset every Canon USB device, then reload the SDK
// library (the binding closes its handle, reopens it and looks every function up again before the next
// call). Never throws: a missing or failing libusb-1.0 is a Warning and the reload still happens, so the
// SDK can be started again.
//
// Runs under the SDK lock (see EdsdkBinding::Reload). Given the lock, it checks that the calling thread
// holds it; if not, the reload is refused and logged at Error ("EDSDK reload failed", with
// std::logic_error "EdsdkBinding::Reload needs the SDK lock held by the calling thread.").
class MacEdsdkPlatformCleanup final : public IEdsdkPlatformCleanup {
  public:
    static constexpr std::string_view kSourceContext = "EDSDKLib.Utils.Mac.MacEdsdkPlatformCleanup";

    explicit MacEdsdkPlatformCleanup(Lumiq::Log::Logger logger,
                                     EdsdkBinding& binding = EdsdkBinding::Process(),
                                     LibUsbResetHelper& libUsb = LibUsbResetHelper::Default(),
                                     const Lumiq::Coord::FifoLock* sdkLock = nullptr);

    void PostTerminateCleanup() noexcept override;
    static void ReloadEdsdkNativeLibrary(const Lumiq::Log::Logger& logger, EdsdkBinding& binding,
                                         const Lumiq::Coord::FifoLock* sdkLock = nullptr) noexcept;

  private:
    Lumiq::Log::Logger logger_;
    EdsdkBinding& binding_;
    LibUsbResetHelper& libUsb_;
    const Lumiq::Coord::FifoLock* const sdkLock_;
};

}  // namespace EDSDKLib::Utils::Mac
