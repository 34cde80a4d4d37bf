#include "diagnostics/contract/results/health/CameraHealthThermalInfo.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

CameraHealthThermalInfo::CameraHealthThermalInfo(std::optional<std::uint32_t> tempStatusRaw,
                                                 std::string state, std::optional<std::string> errorName,
                                                 bool overheatRisk)
    : fields_{std::move(tempStatusRaw), std::move(state), std::move(errorName), overheatRisk} {}

const Lumiq::Json::JsonObjectSchema<CameraHealthThermalInfo::Fields>& CameraHealthThermalInfo::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Health.CameraHealthThermalInfo", "CameraHealthThermalInfo",
        true,
        {
            MemberField<&Fields::TempStatusRaw>("tempStatusRaw"),
            MemberField<&Fields::State>("state"),
            MemberField<&Fields::ErrorName>("errorName"),
            MemberField<&Fields::OverheatRisk>("overheatRisk"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
