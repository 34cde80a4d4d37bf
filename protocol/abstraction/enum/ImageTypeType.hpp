#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json/JsonEnum.hpp"

namespace LumiqServerApi::Abstraction::Enum {

// Travels as the "ImageType" of the take request, as its wire text.
enum class ImageTypeType : std::int32_t {
    Picture = 0,
    FastShot = 1,
    MovieOn = 2,
    MovieOff = 3,
};

}  // namespace LumiqServerApi::Abstraction::Enum

template <>
struct Lumiq::Json::JsonEnumTraits<LumiqServerApi::Abstraction::Enum::ImageTypeType> {
    static constexpr std::string_view kTypeName = "LumiqServerApi.Abstraction.Enum.ImageTypeType";
    static constexpr std::string_view kName = "ImageTypeType";
    static constexpr std::array<JsonEnumEntry<LumiqServerApi::Abstraction::Enum::ImageTypeType>, 4> kEntries{{
        {LumiqServerApi::Abstraction::Enum::ImageTypeType::Picture, "Picture", "Picture"},
        {LumiqServerApi::Abstraction::Enum::ImageTypeType::FastShot, "FastShot", "FastShot"},
        {LumiqServerApi::Abstraction::Enum::ImageTypeType::MovieOn, "MovieOn", "MovieOn"},
        {LumiqServerApi::Abstraction::Enum::ImageTypeType::MovieOff, "MovieOff", "MovieOff"},
    }};
};
