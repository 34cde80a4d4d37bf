#include "diagnostics/contract/results/identity/CameraIdentityInfo.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

CameraIdentityInfo::CameraIdentityInfo(std::int32_t activeCameraIndex, std::optional<std::string> model,
                                       std::optional<std::string> port,
                                       std::optional<std::string> serialNumber,
                                       std::optional<std::string> firmwareVersion)
    : fields_{activeCameraIndex, std::move(model), std::move(port), std::move(serialNumber),
              std::move(firmwareVersion)} {}

const Lumiq::Json::JsonObjectSchema<CameraIdentityInfo::Fields>& CameraIdentityInfo::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Identity.CameraIdentityInfo", "CameraIdentityInfo", true,
        {
            MemberField<&Fields::ActiveCameraIndex>("activeCameraIndex"),
            MemberField<&Fields::Model>("model"),
            MemberField<&Fields::Port>("port"),
            MemberField<&Fields::SerialNumber>("serialNumber"),
            MemberField<&Fields::FirmwareVersion>("firmwareVersion"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
