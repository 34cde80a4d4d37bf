#include "diagnostics/contract/results/camera/ListCamerasResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Camera {

ListCamerasResult::ListCamerasResult(std::int32_t activeCameraIndex,
                                     std::vector<Results::Common::DiagnosticsCameraInfo> cameras)
    : fields_{activeCameraIndex, std::move(cameras)} {}

const Lumiq::Json::JsonObjectSchema<ListCamerasResult::Fields>& ListCamerasResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Camera.ListCamerasResult", "ListCamerasResult", true,
        {
            MemberField<&Fields::ActiveCameraIndex>("activeCameraIndex"),
            MemberField<&Fields::Cameras>("cameras"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Camera
