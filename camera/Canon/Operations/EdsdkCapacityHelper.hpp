#pragma once

#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Operations {

// The host capacity that tells a camera the host has unlimited room for the pictures it sends: free
// clusters 0x7FFFFFFF, bytes per sector 0x1000, reset flag 1. Set by the session open and by the movie
// stop, so that the camera never refuses a shot for lack of room on the host.
struct EdsdkCapacityHelper {
    static constexpr EDSDKLib::EdsCapacity CreateUnlimitedHostCapacity() noexcept {
        EDSDKLib::EdsCapacity capacity{};
        capacity.numberOfFreeClusters = 0x7FFFFFFF;
        capacity.bytesPerSector = 0x1000;
        capacity.reset = 1;
        return capacity;
    }
};

}  // namespace Lumiqhost::Canon::Operations
