#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace LumiqServerApi::Common {

// One allowed value of a property: the value and its name.
struct PropertyDescriptionPair {
    std::uint64_t IntegralValue = 0;
    std::optional<std::string> StringValue;

    bool operator==(const PropertyDescriptionPair&) const = default;
};

// The values a camera allows for a property, in the SDK's order. On the wire an
// array of [number, text] pairs.
using PropertyDescription = std::vector<PropertyDescriptionPair>;

}  // namespace LumiqServerApi::Common
