#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "CameraState" of a camera description, as its wire text.
enum class CameraStateType : std::int32_t {
    Detected = 0,
    Opened = 1,
    Closed = 2,
    Empty = 3,
    Removed = 4,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::CameraStateType> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.CameraStateType";
    static constexpr std::string_view kName = "CameraStateType";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::CameraStateType>, 5>
        kEntries{{
            {LumiqServerApi::Abstraction::Enum::CameraStateType::Detected, "Detected", "Detected"},
            {LumiqServerApi::Abstraction::Enum::CameraStateType::Opened, "Opened", "Opened"},
            {LumiqServerApi::Abstraction::Enum::CameraStateType::Closed, "Closed", "Closed"},
            {LumiqServerApi::Abstraction::Enum::CameraStateType::Empty, "Empty", "Empty"},
            {LumiqServerApi::Abstraction::Enum::CameraStateType::Removed, "Removed", "Removed"},
        }};
};
