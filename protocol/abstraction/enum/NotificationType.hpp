#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "Notification" of a notification and the supported-notifications list, as its wire text.
// Value 0 (`Unknown`, "UNKNOWN") is what a member holds before anything is set;
// code never names it.
enum class NotificationType : std::int32_t {
    Unknown [[deprecated("Invalid value, do not use it!")]] = 0,
    CameraRemoved = 1,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::NotificationType> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.NotificationType";
    static constexpr std::string_view kName = "NotificationType";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::NotificationType>, 2>
        kEntries{{
            {static_cast<LumiqServerApi::Abstraction::Enum::NotificationType>(0), "UNKNOWN", "Unknown"},
            {LumiqServerApi::Abstraction::Enum::NotificationType::CameraRemoved, "camera_removed",
             "CameraRemoved"},
        }};
};
