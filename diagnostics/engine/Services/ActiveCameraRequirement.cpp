/*
 * Lets a method that needs a camera test just one pointer, since the error answer has already been
 * written when it is null, and builds the camera entries used in results.
 */
#include "diagnostics/engine/Services/ActiveCameraRequirement.hpp"

namespace Lumiqhost::Diagnostics::Services {

std::shared_ptr<Canon::State::CameraListItem> ActiveCameraRequirement::RequireActiveCamera(
    const DiagnosticsCameraState& cameraState, Protocol::IDiagnosticsResponseWriter& writer,
    const std::string& id) {
    // The shared pointer keeps the entry alive for the caller even if the store's list is replaced
    // meanwhile.
    auto camera = cameraState.GetActiveCamera();
    if (!camera) {
        writer.WriteErrorAsync(id, std::string(kCode), std::string(kMessage));
    }
    return camera;
}

Contracts::Results::Common::DiagnosticsCameraInfo ActiveCameraRequirement::ToCameraInfo(
    std::int32_t index, const Canon::State::CameraListItem& camera) {
    return Contracts::Results::Common::DiagnosticsCameraInfo(
        index, camera.CameraDescription().value_or(std::string()),
        camera.CameraPort().value_or(std::string()));
}

}  // namespace Lumiqhost::Diagnostics::Services
