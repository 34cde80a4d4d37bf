#include "diagnostics/contract/results/camera/ProbeCameraResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Camera {

ProbeCameraResult::ProbeCameraResult(bool cameraConnected, std::int32_t cameraCount,
                                     std::int32_t activeCameraIndex, std::optional<std::string> model,
                                     std::optional<std::string> port, std::optional<std::string> warning)
    : fields_{cameraConnected,  cameraCount,     activeCameraIndex,
              std::move(model), std::move(port), std::move(warning)} {}

const Lumiq::Json::JsonObjectSchema<ProbeCameraResult::Fields>& ProbeCameraResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Camera.ProbeCameraResult", "ProbeCameraResult", true,
        {
            MemberField<&Fields::CameraConnected>("cameraConnected"),
            MemberField<&Fields::CameraCount>("cameraCount"),
            MemberField<&Fields::ActiveCameraIndex>("activeCameraIndex"),
            MemberField<&Fields::Model>("model", JsonFieldFlags::MayBeNull | JsonFieldFlags::OmitWhenNull),
            MemberField<&Fields::Port>("port", JsonFieldFlags::MayBeNull | JsonFieldFlags::OmitWhenNull),
            MemberField<&Fields::Warning>("warning",
                                          JsonFieldFlags::MayBeNull | JsonFieldFlags::OmitWhenNull),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Camera
