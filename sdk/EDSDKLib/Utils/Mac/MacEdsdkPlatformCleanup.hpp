#pragma once

#include <string_view>

#include "base/log/Logger.hpp"
#include "sdk/EDSDKLib/EdsdkBinding.hpp"
#include "sdk/EDSDKLib/Utils/IEdsdkPlatformCleanup.hpp"
#include "sdk/EDSDKLib/Utils/LibUsbResetHelper.hpp"

namespace EDSDKLib::Utils::Mac {

// The clean-up after the SDK has been terminated: reset every Canon USB device, then reload the SDK
// library (the binding closes its handle, reopens it and looks every function up again before the next
// call). Never throws: a missing or failing libusb-1.0 is a Warning and the reload still happens, so the
// SDK can be started again.
class MacEdsdkPlatformCleanup final : public IEdsdkPlatformCleanup {
  public:
    static constexpr std::string_view kSourceContext = "EDSDKLib.Utils.Mac.MacEdsdkPlatformCleanup";

    explicit MacEdsdkPlatformCleanup(Lumiq::Log::Logger logger,
                                     EdsdkBinding& binding = EdsdkBinding::Process(),
                                     LibUsbResetHelper& libUsb = LibUsbResetHelper::Default());

    void PostTerminateCleanup() noexcept override;
    static void ReloadEdsdkNativeLibrary(const Lumiq::Log::Logger& logger, EdsdkBinding& binding) noexcept;

  private:
    Lumiq::Log::Logger logger_;
    EdsdkBinding& binding_;
    LibUsbResetHelper& libUsb_;
};

}  // namespace EDSDKLib::Utils::Mac
