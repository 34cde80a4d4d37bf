#include "diagnostics/contract/results/camera/SelectCameraResult.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::Camera {

SelectCameraResult::SelectCameraResult(std::int32_t activeCameraIndex,
                                       Results::Common::DiagnosticsCameraInfo selected)
    : fields_{activeCameraIndex, std::move(selected)} {}

const Lumiq::Json::JsonObjectSchema<SelectCameraResult::Fields>& SelectCameraResult::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.Camera.SelectCameraResult", "SelectCameraResult", true,
        {
            MemberField<&Fields::ActiveCameraIndex>("activeCameraIndex"),
            MemberField<&Fields::Selected>("selected"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Camera
