#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "protocol/abstraction/PropertyIdType.hpp"
#include "sdk/Canon/Values/Prop/PropertyValueLabels.hpp"

namespace Lumiqhost::Canon::Values::Prop {

using PropertyIdType = LumiqServerApi::Abstraction::PropertyIdType;

// SDK property ids and their names, both ways, and the wire property ids by their JSON names. The three
// maps are built together on first use (safe when two threads get there at once) and then only read.
class EdsPropertyIdHelper {
  public:
    // The name of an id; "unknown from default (0x" + upper-case hex without leading zeros + ")" otherwise.
    static std::string PropertyIdToString(std::uint32_t propertyId);
    // The id of a name (exact, case-sensitive); 0xFFFF for a name not in the table.
    static std::uint32_t PropertyNameToId(std::string_view name);
    // The wire property id with this JSON name (exact), or null.
    static const PropertyIdType* TryGetPropertyIdType(std::string_view jsonName);
    // The value-label table of ImageQuality, WhiteBalance, AEMode, DriveMode, ISOSpeed, MeteringMode, AFMode,
    // Av and Tv; false (and `table` null) for every other id.
    static bool TryGetPropertyIdTable(std::uint32_t propertyId, const PropertyValueLabels*& table);

    static const std::unordered_map<std::uint32_t, std::string_view>& IdToName();
    static const std::unordered_map<std::string_view, std::uint32_t>& NameToId();
    static const std::unordered_map<std::string_view, const PropertyIdType*>& JsonNameToPropertyIdType();
};

}  // namespace Lumiqhost::Canon::Values::Prop
