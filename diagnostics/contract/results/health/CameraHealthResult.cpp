#include "diagnostics/contract/results/health/CameraHealthResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

CameraHealthResult::CameraHealthResult(Json::UtcDateTime timestampUtc,
                                       Results::Common::DiagnosticsCameraInfo identity, std::string status,
                                       CameraHealthPowerInfo power, CameraHealthThermalInfo thermal,
                                       CameraHealthAvailabilityInfo availability,
                                       std::vector<CameraHealthStateWarning> stateWarnings,
                                       std::vector<std::string> findings,
                                       std::vector<std::string> recommendations)
    : fields_{timestampUtc,
              std::move(identity),
              std::move(status),
              std::move(power),
              std::move(thermal),
              std::move(availability),
              std::move(stateWarnings),
              std::move(findings),
              std::move(recommendations)} {}

const Lumiq::Json::JsonObjectSchema<CameraHealthResult::Fields>& CameraHealthResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Health.CameraHealthResult", "CameraHealthResult", true,
        {
            MemberField<&Fields::TimestampUtc>("timestampUtc"),
            MemberField<&Fields::Identity>("identity"),
            MemberField<&Fields::Status>("status"),
            MemberField<&Fields::Power>("power"),
            MemberField<&Fields::Thermal>("thermal"),
            MemberField<&Fields::Availability>("availability"),
            MemberField<&Fields::StateWarnings>("stateWarnings"),
            MemberField<&Fields::Findings>("findings"),
            MemberField<&Fields::Recommendations>("recommendations"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
