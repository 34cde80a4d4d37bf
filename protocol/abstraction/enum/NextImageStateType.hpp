#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "NextImageState" of a camera description, as its wire text.
enum class NextImageStateType : std::int32_t {
    Empty = 0,
    FastShot = 1,
    Movie = 2,
    WaitForDownload = 3,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::NextImageStateType> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.NextImageStateType";
    static constexpr std::string_view kName = "NextImageStateType";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::NextImageStateType>, 4>
        kEntries{{
            {LumiqServerApi::Abstraction::Enum::NextImageStateType::Empty, "Empty", "Empty"},
            {LumiqServerApi::Abstraction::Enum::NextImageStateType::FastShot, "FastShot", "FastShot"},
            {LumiqServerApi::Abstraction::Enum::NextImageStateType::Movie, "Movie", "Movie"},
            {LumiqServerApi::Abstraction::Enum::NextImageStateType::WaitForDownload, "WaitForDownload",
             "WaitForDownload"},
        }};
};
