#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "VStr" of the focus set requests, as its wire text.
enum class FocusVStr : std::int32_t {
    Auto = 0,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::FocusVStr> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.FocusVStr";
    static constexpr std::string_view kName = "FocusVStr";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::FocusVStr>, 1> kEntries{{
        {LumiqServerApi::Abstraction::Enum::FocusVStr::Auto, "auto", "Auto"},
    }};
};
