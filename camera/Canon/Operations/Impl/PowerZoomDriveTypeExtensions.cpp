/*
 * Translates the wire's power-zoom drive type into the SDK's drive value, and that value into its
 * member name. The two functions differ on a value they do not list: the first throws, so no SDK
 * value comes out of it, while the second answers with a fixed text.
 */
#include "camera/Canon/Operations/Impl/PowerZoomDriveTypeExtensions.hpp"

#include <cstdint>

#include "sdk/Canon/ArgumentOutOfRangeException.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EdsDrivePowerZoom;
using LumiqServerApi::Abstraction::Enum::PowerZoomDriveType;

EdsDrivePowerZoom PowerZoomDriveTypeExtensions::ToEdsDrivePowerZoom(PowerZoomDriveType powerZoomDriveType) {
    // Matches by name instead of casting, so the numbers behind the two enums need not agree.
    switch (powerZoomDriveType) {
        case PowerZoomDriveType::LimitOffWide:
            return EdsDrivePowerZoom::kEdsDrivePowerZoom_LimitOff_Wide;
        case PowerZoomDriveType::LimitOffTele:
            return EdsDrivePowerZoom::kEdsDrivePowerZoom_LimitOff_Tele;
        case PowerZoomDriveType::LimitOnWide:
            return EdsDrivePowerZoom::kEdsDrivePowerZoom_LimitOn_Wide;
        case PowerZoomDriveType::LimitOnTele:
            return EdsDrivePowerZoom::kEdsDrivePowerZoom_LimitOn_Tele;
        case PowerZoomDriveType::Stop:
            return EdsDrivePowerZoom::kEdsDrivePowerZoom_Stop;
    }
    // Only a value cast from some other number gets here, as the five cases above all return.
    throw ArgumentOutOfRangeException("powerZoomDriveType", static_cast<std::int64_t>(powerZoomDriveType),
                                      "Unsupported power zoom drive type.");
}

std::string_view PowerZoomDriveTypeExtensions::Name(EdsDrivePowerZoom drive) {
    switch (drive) {
        case EdsDrivePowerZoom::kEdsDrivePowerZoom_Stop:
            return "kEdsDrivePowerZoom_Stop";
        case EdsDrivePowerZoom::kEdsDrivePowerZoom_LimitOff_Wide:
            return "kEdsDrivePowerZoom_LimitOff_Wide";
        case EdsDrivePowerZoom::kEdsDrivePowerZoom_LimitOff_Tele:
            return "kEdsDrivePowerZoom_LimitOff_Tele";
        case EdsDrivePowerZoom::kEdsDrivePowerZoom_LimitOn_Wide:
            return "kEdsDrivePowerZoom_LimitOn_Wide";
        case EdsDrivePowerZoom::kEdsDrivePowerZoom_LimitOn_Tele:
            return "kEdsDrivePowerZoom_LimitOn_Tele";
    }
    // Unlisted values all share this text; the number itself is not shown.
    return "kEdsDrivePowerZoom_Unknown";
}

}  // namespace Lumiqhost::Canon::Operations::Impl
