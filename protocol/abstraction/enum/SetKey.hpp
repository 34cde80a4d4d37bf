#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "Key" of the three set requests, as its wire text.
enum class SetKey : std::int32_t {
    LvPosition = 0,
    LvFocus = 1,
    Focus = 2,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::SetKey> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.SetKey";
    static constexpr std::string_view kName = "SetKey";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::SetKey>, 3> kEntries{{
        {LumiqServerApi::Abstraction::Enum::SetKey::LvPosition, "lv_position", "LvPosition"},
        {LumiqServerApi::Abstraction::Enum::SetKey::LvFocus, "lv_focus", "LvFocus"},
        {LumiqServerApi::Abstraction::Enum::SetKey::Focus, "focus", "Focus"},
    }};
};
