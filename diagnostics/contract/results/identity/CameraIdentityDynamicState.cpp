#include "diagnostics/contract/results/identity/CameraIdentityDynamicState.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

CameraIdentityDynamicState::CameraIdentityDynamicState(std::string discoveredPropertiesPath,
                                                       bool discoveredPropertiesFileExists)
    : fields_{std::move(discoveredPropertiesPath), discoveredPropertiesFileExists} {}

const Lumiq::Json::JsonObjectSchema<CameraIdentityDynamicState::Fields>&
CameraIdentityDynamicState::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Identity.CameraIdentityDynamicState",
        "CameraIdentityDynamicState", true,
        {
            MemberField<&Fields::DiscoveredPropertiesPath>("discoveredPropertiesPath"),
            MemberField<&Fields::DiscoveredPropertiesFileExists>("discoveredPropertiesFileExists"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
