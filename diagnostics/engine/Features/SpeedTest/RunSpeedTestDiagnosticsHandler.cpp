/*
 * Turns a speed-test request into one orchestrated capture and writes its result. ExecuteAsync
 * resolves the camera, the volume name and the volume in turn, each step needing what the earlier
 * ones found, and stops at the first that fails. The helpers for camera and volume get the writer
 * and request id so that they can answer a failure themselves.
 */
#include "diagnostics/engine/Features/SpeedTest/RunSpeedTestDiagnosticsHandler.hpp"

#include <stdexcept>
#include <utility>

#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/Services/ActiveCameraRequirement.hpp"
#include "diagnostics/engine/Services/NamedVolumeRequirement.hpp"
#include "diagnostics/engine/Services/VolumeNameResolver.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

RunSpeedTestDiagnosticsHandler::RunSpeedTestDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : RunSpeedTestDiagnosticsHandler(Collaborators{services.CameraState, services.Camera.VolumeOperation,
                                                   services.CaptureOrchestrator}) {}

RunSpeedTestDiagnosticsHandler::RunSpeedTestDiagnosticsHandler(Collaborators collaborators)
    : c_(std::move(collaborators)) {}

std::optional<Contracts::Json::OrderedMap<std::string>> RunSpeedTestDiagnosticsHandler::ParameterSchema()
    const {
    return Contracts::Json::OrderedMap<std::string>{{"volumeName", "string"}};
}

void RunSpeedTestDiagnosticsHandler::ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                                  Protocol::IDiagnosticsResponseWriter& writer,
                                                  const Lumiq::Coord::CancellationToken& token) {
    // A request without an id is answered with an empty one.
    const std::string id = request.Id().value_or(std::string());
    const auto camera = Services::ActiveCameraRequirement::RequireActiveCamera(*c_.CameraState, writer, id);
    if (!camera) {
        // The helper has already written the error, so writing here would answer the request
        // twice.
        return;
    }
    const auto volumeName = Services::VolumeNameResolver::TryParseVolumeName(request.Parameters());
    if (!volumeName) {
        writer.WriteErrorAsync(id, "invalid_parameters", "volumeName is required.");
        return;
    }
    const auto volume = Services::NamedVolumeRequirement::RequireNamedVolume(*c_.Volumes, camera, *volumeName,
                                                                             writer, id, token);
    if (!volume) {
        return;
    }
    const auto identity =
        Services::ActiveCameraRequirement::ToCameraInfo(c_.CameraState->ActiveCameraIndex(), *camera);
    // Checked after the request's own checks, so a bad request still gets its normal error answer
    // when there is no orchestrator.
    if (!c_.Orchestrator) {
        throw std::logic_error("run_speed_test was registered without its capture orchestrator.");
    }
    // The argument is evaluated first: if the capture throws, no response is written here and the
    // exception goes to the caller.
    writer.WriteResponseAsync(id, c_.Orchestrator->CaptureAndTransferAsync(camera, volume, identity, token));
}

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
