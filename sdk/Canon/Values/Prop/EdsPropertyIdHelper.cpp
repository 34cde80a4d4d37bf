#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "edsdk/EDSDK.h"
#include "sdk/Canon/Values/Prop/EdsPropertyIdRows.hpp"
#include "sdk/Canon/Values/Prop/PropAeMode.hpp"
#include "sdk/Canon/Values/Prop/PropAfMode.hpp"
#include "sdk/Canon/Values/Prop/PropAv.hpp"
#include "sdk/Canon/Values/Prop/PropDriveMode.hpp"
#include "sdk/Canon/Values/Prop/PropImageQuality.hpp"
#include "sdk/Canon/Values/Prop/PropIsoSpeed.hpp"
#include "sdk/Canon/Values/Prop/PropMeteringMode.hpp"
#include "sdk/Canon/Values/Prop/PropTv.hpp"
#include "sdk/Canon/Values/Prop/PropWhiteBalance.hpp"

namespace Lumiqhost::Canon::Values::Prop {

namespace {

struct Maps {
    std::unordered_map<std::uint32_t, std::string_view> idToName;
    std::unordered_map<std::string_view, std::uint32_t> nameToId;
    std::unordered_map<std::string_view, const PropertyIdType*> jsonNameToType;

    Maps() {
        for (const EdsPropertyIdRow& row : EdsPropertyIdRows()) {
            if (!idToName.emplace(row.Id, row.Name).second) {
                throw std::logic_error(fmt::format("Duplicate property id 0x{:X}", row.Id));
            }
        }
        for (const auto& [id, name] : idToName) {
            if (!nameToId.emplace(name, id).second) {
                throw std::logic_error(fmt::format("Duplicate property name {}", name));
            }
        }
        auto add = [this](const auto& kind) {
            for (const PropertyIdType* type : kind) {
                if (!jsonNameToType.emplace(type->JsonName(), type).second) {
                    throw std::logic_error(fmt::format("Duplicate property JSON name {}", type->JsonName()));
                }
                if (!nameToId.contains(type->JsonName())) {
                    throw std::logic_error(
                        fmt::format("Property JSON name {} is not an SDK name", type->JsonName()));
                }
            }
        };
        add(PropertyIdType::Settable::All());
        add(PropertyIdType::GetOnly::All());
        add(PropertyIdType::GetOnlyString::All());
    }
};

const Maps& TheMaps() {
    static const Maps maps;
    return maps;
}

}  // namespace

std::string EdsPropertyIdHelper::PropertyIdToString(std::uint32_t propertyId) {
    const auto& map = TheMaps().idToName;
    const auto found = map.find(propertyId);
    if (found != map.end()) {
        return std::string(found->second);
    }
    return fmt::format("unknown from default (0x{:X})", propertyId);
}

std::uint32_t EdsPropertyIdHelper::PropertyNameToId(std::string_view name) {
    const auto& map = TheMaps().nameToId;
    const auto found = map.find(name);
    if (found == map.end()) {
        return kEdsPropID_Unknown;
    }
    return found->second;
}

const PropertyIdType* EdsPropertyIdHelper::TryGetPropertyIdType(std::string_view jsonName) {
    const auto& map = TheMaps().jsonNameToType;
    const auto found = map.find(jsonName);
    return found == map.end() ? nullptr : found->second;
}

bool EdsPropertyIdHelper::TryGetPropertyIdTable(std::uint32_t propertyId, const PropertyValueLabels*& table) {
    switch (propertyId) {
        case 0x100:
            table = &PropImageQuality::Values();
            return true;
        case 0x106:
            table = &PropWhiteBalance::Values();
            return true;
        case 0x400:
            table = &PropAeMode::Values();
            return true;
        case 0x401:
            table = &PropDriveMode::Values();
            return true;
        case 0x402:
            table = &PropIsoSpeed::Values();
            return true;
        case 0x403:
            table = &PropMeteringMode::Values();
            return true;
        case 0x404:
            table = &PropAfMode::Values();
            return true;
        case 0x405:
            table = &PropAv::Values();
            return true;
        case 0x406:
            table = &PropTv::Values();
            return true;
        default:
            table = nullptr;
            return false;
    }
}

const std::unordered_map<std::uint32_t, std::string_view>& EdsPropertyIdHelper::IdToName() {
    return TheMaps().idToName;
}
const std::unordered_map<std::string_view, std::uint32_t>& EdsPropertyIdHelper::NameToId() {
    return TheMaps().nameToId;
}
const std::unordered_map<std::string_view, const PropertyIdType*>&
EdsPropertyIdHelper::JsonNameToPropertyIdType() {
    return TheMaps().jsonNameToType;
}

}  // namespace Lumiqhost::Canon::Values::Prop
