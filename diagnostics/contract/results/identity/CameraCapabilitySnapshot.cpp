#include "diagnostics/contract/results/identity/CameraCapabilitySnapshot.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

CameraCapabilitySnapshot::CameraCapabilitySnapshot(std::int32_t probedCount, std::int32_t supportedCount,
                                                   std::int32_t fullSupportCount,
                                                   std::int32_t partialSupportCount,
                                                   std::int32_t unsupportedCount,
                                                   std::vector<CameraCapabilityPropertySnapshot> properties)
    : fields_{probedCount,         supportedCount,   fullSupportCount,
              partialSupportCount, unsupportedCount, std::move(properties)} {}

const Lumiq::Json::JsonObjectSchema<CameraCapabilitySnapshot::Fields>&
CameraCapabilitySnapshot::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Identity.CameraCapabilitySnapshot",
        "CameraCapabilitySnapshot", true,
        {
            MemberField<&Fields::ProbedCount>("probedCount"),
            MemberField<&Fields::SupportedCount>("supportedCount"),
            MemberField<&Fields::FullSupportCount>("fullSupportCount"),
            MemberField<&Fields::PartialSupportCount>("partialSupportCount"),
            MemberField<&Fields::UnsupportedCount>("unsupportedCount"),
            MemberField<&Fields::Properties>("properties"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
