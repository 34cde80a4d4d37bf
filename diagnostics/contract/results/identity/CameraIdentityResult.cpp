#include "diagnostics/contract/results/identity/CameraIdentityResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

CameraIdentityResult::CameraIdentityResult(Json::UtcDateTime timestampUtc, CameraIdentityInfo camera,
                                           CameraCapabilitySnapshot bodyCapabilities,
                                           CameraCapabilitySnapshot lensCapabilities,
                                           CameraCapabilitySnapshot dynamicCapabilities,
                                           CameraCapabilitySummary capabilitySummary,
                                           std::string capabilityProfileId,
                                           CameraIdentityDynamicState dynamicState)
    : fields_{timestampUtc,
              std::move(camera),
              std::move(bodyCapabilities),
              std::move(lensCapabilities),
              std::move(dynamicCapabilities),
              std::move(capabilitySummary),
              std::move(capabilityProfileId),
              std::move(dynamicState)} {}

const Lumiq::Json::JsonObjectSchema<CameraIdentityResult::Fields>& CameraIdentityResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Identity.CameraIdentityResult", "CameraIdentityResult", true,
        {
            MemberField<&Fields::TimestampUtc>("timestampUtc"),
            MemberField<&Fields::Camera>("camera"),
            MemberField<&Fields::BodyCapabilities>("bodyCapabilities"),
            MemberField<&Fields::LensCapabilities>("lensCapabilities"),
            MemberField<&Fields::DynamicCapabilities>("dynamicCapabilities"),
            MemberField<&Fields::CapabilitySummary>("capabilitySummary"),
            MemberField<&Fields::CapabilityProfileId>("capabilityProfileId"),
            MemberField<&Fields::DynamicState>("dynamicState"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
