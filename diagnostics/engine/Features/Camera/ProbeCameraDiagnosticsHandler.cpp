/*
 * Answers a request with the active camera's position, description and port, taken wholly from the
 * shared DiagnosticsCameraState. The constructor that receives the whole service set passes on
 * just that one collaborator. ExecuteAsync takes its readings first, then builds one of two result
 * shapes and writes it once.
 */
#include "diagnostics/engine/Features/Camera/ProbeCameraDiagnosticsHandler.hpp"

#include <string>
#include <utility>

#include "diagnostics/contract/results/camera/ProbeCameraResult.hpp"

namespace Lumiqhost::Diagnostics::Features::Camera {

using Contracts::Results::Camera::ProbeCameraResult;

ProbeCameraDiagnosticsHandler::ProbeCameraDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : ProbeCameraDiagnosticsHandler(services.CameraState) {}

ProbeCameraDiagnosticsHandler::ProbeCameraDiagnosticsHandler(
    std::shared_ptr<Services::DiagnosticsCameraState> cameraState)
    : cameraState_(std::move(cameraState)) {}

void ProbeCameraDiagnosticsHandler::ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                                 Protocol::IDiagnosticsResponseWriter& writer,
                                                 const Lumiq::Coord::CancellationToken&) {
    const auto active = cameraState_->GetActiveCamera();
    const std::int32_t count = cameraState_->GetCameraCount();
    const std::int32_t index = cameraState_->ActiveCameraIndex();
    std::shared_ptr<ProbeCameraResult> result;
    // On an open camera a missing description or port is sent as an empty string, not left out.
    if (active && active->CameraState() == Canon::State::CameraListItem::CameraStateType::Opened) {
        result = std::make_shared<ProbeCameraResult>(
            true, count, index, active->CameraDescription().value_or(std::string()),
            active->CameraPort().value_or(std::string()), std::nullopt);
    } else {
        // A known camera that is not open still reports its position: 2 cameras with index 0 give
        // false, 2, 0 and no texts. Any negative index goes out as -1.
        result = std::make_shared<ProbeCameraResult>(false, count, index < 0 ? -1 : index, std::nullopt,
                                                     std::nullopt, std::nullopt);
    }
    writer.WriteResponseAsync(request.Id().value_or(std::string()), result);
}

}  // namespace Lumiqhost::Diagnostics::Features::Camera
