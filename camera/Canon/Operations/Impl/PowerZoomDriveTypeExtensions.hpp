#pragma once

#include <string_view>

#include "protocol/abstraction/enum/PowerZoomDriveType.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// The wire's power-zoom drive types and the SDK's drive values. Pure functions, any thread.
struct PowerZoomDriveTypeExtensions {
    // Throws ArgumentOutOfRangeException "Unsupported power zoom drive type." (parameter
    // "powerZoomDriveType", carrying the value) for a value outside the five named drive types.
    static EDSDKLib::EdsDrivePowerZoom ToEdsDrivePowerZoom(
        LumiqServerApi::Abstraction::Enum::PowerZoomDriveType powerZoomDriveType);
    // The SDK's member name of a drive value ("kEdsDrivePowerZoom_LimitOff_Wide").
    static std::string_view Name(EDSDKLib::EdsDrivePowerZoom drive);
};

}  // namespace Lumiqhost::Canon::Operations::Impl
