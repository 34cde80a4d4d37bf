#pragma once

#include <string_view>

#include "base/json/JsonValue.hpp"

namespace Lumiqhost::Diagnostics::Services {

// How the diagnostics methods match camera ports, models, volume and file names: byte for byte, except
// that ASCII letters compare without their case (letters outside ASCII compare exactly).
inline bool EqualsOrdinalIgnoreCase(std::string_view left, std::string_view right) {
    return Lumiq::Json::JsonNamesEqualIgnoreCase(left, right);
}

}  // namespace Lumiqhost::Diagnostics::Services
