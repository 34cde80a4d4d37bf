#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "CmdResult" of every response, as its wire text.
enum class CmdResultType : std::int32_t {
    Ok = 0,
    Error = 1,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::CmdResultType> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.CmdResultType";
    static constexpr std::string_view kName = "CmdResultType";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::CmdResultType>, 2> kEntries{{
        {LumiqServerApi::Abstraction::Enum::CmdResultType::Ok, "Ok", "Ok"},
        {LumiqServerApi::Abstraction::Enum::CmdResultType::Error, "Error", "Error"},
    }};
};
