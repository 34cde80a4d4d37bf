#pragma once

#include <cstdint>

#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Operations {

// The camera layer's one test for a camera that is busy: EDS_ERR_DEVICE_BUSY (0x81) or
// EDS_ERR_PTP_DEVICE_BUSY (0x2019). Operations that retry on a busy camera retry on exactly these.
struct EdsErrorBusyExtensions {
    static constexpr bool IsDeviceBusyError(std::uint32_t error) noexcept {
        return error == EDS_ERR_DEVICE_BUSY || error == EDS_ERR_PTP_DEVICE_BUSY;
    }
};

}  // namespace Lumiqhost::Canon::Operations
