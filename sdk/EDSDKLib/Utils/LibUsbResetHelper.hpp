#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/log/Logger.hpp"
#include "sdk/EDSDKLib/LazyLibrary.hpp"

namespace EDSDKLib::Utils {

// Resets every Canon USB device (vendor id 0x04A9) through libusb-1.0, loaded by name on first use and
// kept loaded. libusb result codes become log lines, never exceptions; a missing library or function
// throws NativeLibraryException naming it. Runs inside a queued SDK operation; not for concurrent use.
class LibUsbResetHelper {
  public:
    static constexpr std::string_view kDefaultLibraryName = "libusb-1.0.so.0";
    static constexpr std::uint16_t kCanonVendorId = 0x04A9;

    explicit LibUsbResetHelper(std::string libraryName = std::string(kDefaultLibraryName));

    // The process-wide helper over the system's libusb-1.0; never destroyed.
    static LibUsbResetHelper& Default();

    const std::string& LibraryName() const noexcept { return library_.Path(); }

    // libusb's text for a result code, as UTF-8; "error " + the code when libusb gives none.
    std::string GetLibUsbError(int code);
    // The number of devices reset. A device that re-enumerated during its reset counts as reset.
    int ResetAllCanonDevices(const Lumiq::Log::Logger& logger);

  private:
    LazyLibrary library_;
};

}  // namespace EDSDKLib::Utils
