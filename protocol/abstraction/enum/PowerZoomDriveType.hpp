#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "PowerZoomDrive" of the power-zoom drive request, as its wire text.
enum class PowerZoomDriveType : std::int32_t {
    LimitOffWide = 0,
    LimitOffTele = 1,
    LimitOnWide = 2,
    LimitOnTele = 3,
    Stop = 4,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::PowerZoomDriveType> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.PowerZoomDriveType";
    static constexpr std::string_view kName = "PowerZoomDriveType";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::PowerZoomDriveType>, 5>
        kEntries{{
            {LumiqServerApi::Abstraction::Enum::PowerZoomDriveType::LimitOffWide, "LimitOffWide",
             "LimitOffWide"},
            {LumiqServerApi::Abstraction::Enum::PowerZoomDriveType::LimitOffTele, "LimitOffTele",
             "LimitOffTele"},
            {LumiqServerApi::Abstraction::Enum::PowerZoomDriveType::LimitOnWide, "LimitOnWide",
             "LimitOnWide"},
            {LumiqServerApi::Abstraction::Enum::PowerZoomDriveType::LimitOnTele, "LimitOnTele",
             "LimitOnTele"},
            {LumiqServerApi::Abstraction::Enum::PowerZoomDriveType::Stop, "Stop", "Stop"},
        }};
};
