#include "diagnostics/engine/Features/Identity/BaselineProperties.hpp"

#include <algorithm>
#include <string>

#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

std::vector<PropertySpec> BaselinePropertySpecs::BuildSpecs(
    std::string_view category, std::initializer_list<std::uint32_t> propertyIds) {
    std::vector<PropertySpec> specs;
    specs.reserve(propertyIds.size());
    for (const std::uint32_t id : propertyIds) {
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
    static const std::vector<PropertySpec> specs =
        BuildSpecs("body", {0x2, 0x15, 0x7, 0x400, 0x401, 0x402, 0x403, 0x404, 0x405, 0x406, 0x407, 0x106,
                            0x107, 0x114, 0x100, 0x40A, 0x8, 0x10, 0x1000415});
    return specs;
}

const std::vector<PropertySpec>& BaselinePropertySpecs::LensSpecs() {
    static const std::vector<PropertySpec> specs = BuildSpecs("lens", {0x40D, 0x416, 0x605, 0x409});
    return specs;
}

const std::set<std::uint32_t>& BaselinePropertySpecs::BaselinePropertyIds() {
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
