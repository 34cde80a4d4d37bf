#include "protocol/abstraction/PropertyIdType.hpp"

#include <cstddef>
#include <utility>

namespace LumiqServerApi::Abstraction {

namespace {

using NamePair = std::pair<std::string_view, std::string_view>;  // Name, JsonName

constexpr std::array<NamePair, 3> kGetOnlyNames{{
    {"Record", "Record"},
    {"AeMode", "AEMode"},
    {"BatteryLevel", "BatteryLevel"},
}};

constexpr std::array<NamePair, 3> kGetOnlyStringNames{{
    {"FirmwareVersion", "FirmwareVersion"},
    {"LensName", "LensName"},
    {"ProductName", "ProductName"},
}};

constexpr std::array<NamePair, 9> kSettableNames{{
    {"IsoSpeed", "ISOSpeed"},
    {"Tv", "Tv"},
    {"Av", "Av"},
    {"WhiteBalance", "WhiteBalance"},
    {"ImageQuality", "ImageQuality"},
    {"AfMode", "AFMode"},
    {"PowerZoomSpeed", "PowerZoom_Speed"},
    {"ContinuousAfMode", "ContinuousAfMode"},
    {"EvfAfMode", "Evf_AFMode"},
}};

}  // namespace

// Each set's identifiers are made once, in table order, on the set's first use
// (thread-safe static initialisation) and are never freed.

std::span<const PropertyIdType::GetOnly* const> PropertyIdType::GetOnly::All() {
    static const std::array<const GetOnly*, kGetOnlyNames.size()> all = [] {
        std::array<const GetOnly*, kGetOnlyNames.size()> objects{};
        for (std::size_t i = 0; i < objects.size(); ++i) {
            objects[i] = new GetOnly(kGetOnlyNames[i].first, kGetOnlyNames[i].second);
        }
        return objects;
    }();
    return all;
}

std::span<const PropertyIdType::GetOnlyString* const> PropertyIdType::GetOnlyString::All() {
    static const std::array<const GetOnlyString*, kGetOnlyStringNames.size()> all = [] {
        std::array<const GetOnlyString*, kGetOnlyStringNames.size()> objects{};
        for (std::size_t i = 0; i < objects.size(); ++i) {
            objects[i] = new GetOnlyString(kGetOnlyStringNames[i].first, kGetOnlyStringNames[i].second);
        }
        return objects;
    }();
    return all;
}

std::span<const PropertyIdType::Settable* const> PropertyIdType::Settable::All() {
    static const std::array<const Settable*, kSettableNames.size()> all = [] {
        std::array<const Settable*, kSettableNames.size()> objects{};
        for (std::size_t i = 0; i < objects.size(); ++i) {
            objects[i] = new Settable(kSettableNames[i].first, kSettableNames[i].second);
        }
        return objects;
    }();
    return all;
}

const PropertyIdType::GetOnly& PropertyIdType::GetOnly::Record() {
    return *All()[0];
}
const PropertyIdType::GetOnly& PropertyIdType::GetOnly::AeMode() {
    return *All()[1];
}
const PropertyIdType::GetOnly& PropertyIdType::GetOnly::BatteryLevel() {
    return *All()[2];
}

const PropertyIdType::GetOnlyString& PropertyIdType::GetOnlyString::FirmwareVersion() {
    return *All()[0];
}
const PropertyIdType::GetOnlyString& PropertyIdType::GetOnlyString::LensName() {
    return *All()[1];
}
const PropertyIdType::GetOnlyString& PropertyIdType::GetOnlyString::ProductName() {
    return *All()[2];
}

const PropertyIdType::Settable& PropertyIdType::Settable::IsoSpeed() {
    return *All()[0];
}
const PropertyIdType::Settable& PropertyIdType::Settable::Tv() {
    return *All()[1];
}
const PropertyIdType::Settable& PropertyIdType::Settable::Av() {
    return *All()[2];
}
const PropertyIdType::Settable& PropertyIdType::Settable::WhiteBalance() {
    return *All()[3];
}
const PropertyIdType::Settable& PropertyIdType::Settable::ImageQuality() {
    return *All()[4];
}
const PropertyIdType::Settable& PropertyIdType::Settable::AfMode() {
    return *All()[5];
}
const PropertyIdType::Settable& PropertyIdType::Settable::PowerZoomSpeed() {
    return *All()[6];
}
const PropertyIdType::Settable& PropertyIdType::Settable::ContinuousAfMode() {
    return *All()[7];
}
const PropertyIdType::Settable& PropertyIdType::Settable::EvfAfMode() {
    return *All()[8];
}

}  // namespace LumiqServerApi::Abstraction
