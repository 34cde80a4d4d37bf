/*
 * Holds the fixed lists of camera properties to probe and turns bare SDK ids into named specs.
 * BuildSpecs does the conversion for both groups, and BaselinePropertyIds merges their ids for
 * membership tests. Each accessor returns a reference to a function-local static, so repeated
 * calls give the same object.
 */
#include "diagnostics/engine/Features/Identity/BaselineProperties.hpp"

#include <algorithm>
#include <string>

#include "edsdk/EDSDK.h"
#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

std::vector<PropertySpec> BaselinePropertySpecs::BuildSpecs(
    std::string_view category, std::initializer_list<std::uint32_t> propertyIds) {
    std::vector<PropertySpec> specs;
    specs.reserve(propertyIds.size());
    for (const std::uint32_t id : propertyIds) {
        // A linear search is enough for lists this short and keeps the given order: ids A, B, A
        // give A, B.
        const bool seen = std::any_of(specs.begin(), specs.end(),
                                      [id](const PropertySpec& spec) { return spec.PropertyId == id; });
        if (!seen) {
            specs.push_back(PropertySpec{
                std::string(category), Canon::Values::Prop::EdsPropertyIdHelper::PropertyIdToString(id), id});
        }
    }
    return specs;
}

const std::vector<PropertySpec>& BaselinePropertySpecs::BodySpecs() {
    // Moving an entry changes the order that probing and the capability profile id follow.
    static const std::vector<PropertySpec> specs = BuildSpecs(
        "body",
        {kEdsPropID_ProductName, kEdsPropID_BodyIDEx, kEdsPropID_FirmwareVersion, kEdsPropID_AEMode,
         kEdsPropID_DriveMode, kEdsPropID_ISOSpeed, kEdsPropID_MeteringMode, kEdsPropID_AFMode, kEdsPropID_Av,
         kEdsPropID_Tv, kEdsPropID_ExposureCompensation, kEdsPropID_WhiteBalance, kEdsPropID_ColorTemperature,
         kEdsPropID_PictureStyle, kEdsPropID_ImageQuality, kEdsPropID_AvailableShots, kEdsPropID_BatteryLevel,
         kEdsPropID_BatteryQuality, kEdsPropID_TempStatus});
    return specs;
}

const std::vector<PropertySpec>& BaselinePropertySpecs::LensSpecs() {
    static const std::vector<PropertySpec> specs = BuildSpecs(
        "lens",
        {kEdsPropID_LensName, kEdsPropID_LensStatus, kEdsPropID_LensBarrelStatus, kEdsPropID_FocalLength});
    return specs;
}

const std::set<std::uint32_t>& BaselinePropertySpecs::BaselinePropertyIds() {
    // Calling the two accessors here builds their lists first if needed. The set also absorbs an
    // id present in both groups, which BuildSpecs cannot see, and sorts by id, so the table order
    // is not available from it.
    static const std::set<std::uint32_t> ids = [] {
        std::set<std::uint32_t> all;
        for (const auto* group : {&BodySpecs(), &LensSpecs()}) {
            for (const PropertySpec& spec : *group) {
                all.insert(spec.PropertyId);
            }
        }
        return all;
    }();
    return ids;
}

}  // namespace Lumiqhost::Diagnostics::Features::Identity
