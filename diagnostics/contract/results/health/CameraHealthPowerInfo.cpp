#include "diagnostics/contract/results/health/CameraHealthPowerInfo.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

CameraHealthPowerInfo::CameraHealthPowerInfo(std::optional<std::uint32_t> batteryLevelRaw,
                                             std::optional<std::int32_t> batteryLevelPercent,
                                             std::optional<bool> acAdapterConnected,
                                             std::optional<std::uint32_t> batteryQualityRaw)
    : fields_{std::move(batteryLevelRaw), std::move(batteryLevelPercent), std::move(acAdapterConnected),
              std::move(batteryQualityRaw)} {}

const Lumiq::Json::JsonObjectSchema<CameraHealthPowerInfo::Fields>& CameraHealthPowerInfo::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Health.CameraHealthPowerInfo", "CameraHealthPowerInfo", true,
        {
            MemberField<&Fields::BatteryLevelRaw>("batteryLevelRaw"),
            MemberField<&Fields::BatteryLevelPercent>("batteryLevelPercent"),
            MemberField<&Fields::AcAdapterConnected>("acAdapterConnected"),
            MemberField<&Fields::BatteryQualityRaw>("batteryQualityRaw"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
