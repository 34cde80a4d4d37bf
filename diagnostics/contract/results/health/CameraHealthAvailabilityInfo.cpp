#include "diagnostics/contract/results/health/CameraHealthAvailabilityInfo.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

CameraHealthAvailabilityInfo::CameraHealthAvailabilityInfo(bool cameraConnected, bool isBusy,
                                                           bool shootingAvailable,
                                                           std::optional<std::uint32_t> availableShots,
                                                           std::optional<std::string> busyReason)
    : fields_{cameraConnected, isBusy, shootingAvailable, std::move(availableShots), std::move(busyReason)} {}

const Lumiq::Json::JsonObjectSchema<CameraHealthAvailabilityInfo::Fields>&
CameraHealthAvailabilityInfo::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Health.CameraHealthAvailabilityInfo",
        "CameraHealthAvailabilityInfo", true,
        {
            MemberField<&Fields::CameraConnected>("cameraConnected"),
            MemberField<&Fields::IsBusy>("isBusy"),
            MemberField<&Fields::ShootingAvailable>("shootingAvailable"),
            MemberField<&Fields::AvailableShots>("availableShots"),
            MemberField<&Fields::BusyReason>("busyReason"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
