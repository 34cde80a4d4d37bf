/*
 * Combines the build information, the camera state and the command descriptors into one answer.
 * The build information comes from GetBuildInfoDiagnosticsHandler, and the descriptors come
 * through a handle that is resolved only when a request is executed.
 */
#include "diagnostics/engine/Features/Meta/GetCapabilitiesDiagnosticsHandler.hpp"

#include <stdexcept>
#include <string>

#include "diagnostics/contract/results/capabilities/CapabilitiesResult.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/Features/Meta/GetBuildInfoDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::Features::Meta {

GetCapabilitiesDiagnosticsHandler::GetCapabilitiesDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : gitVersion_(services.GitVersion),
      versionResolver_(services.VersionResolver),
      cameraState_(services.CameraState),
      descriptors_(services.CommandDescriptors) {
    // Checks only that the handle exists. Calling Get here would be too early, since the handlers,
    // this one included, are handed over after they are made.
    if (!gitVersion_ || !versionResolver_ || !cameraState_ || !descriptors_) {
        throw std::invalid_argument(
            "GetCapabilitiesDiagnosticsHandler needs the versions, the camera state and the command "
            "descriptors.");
    }
}

void GetCapabilitiesDiagnosticsHandler::ExecuteAsync(
    const Contracts::Requests::DiagnosticsApiRequest& request, Protocol::IDiagnosticsResponseWriter& writer,
    const Lumiq::Coord::CancellationToken& token) {
    auto buildInfo = GetBuildInfoDiagnosticsHandler::BuildInfo(*gitVersion_, *versionResolver_, token);
    // One reading feeds both support flags below, so they cannot differ within an answer.
    const bool cameraActive = cameraState_->GetActiveCamera() != nullptr;
    // Get throws std::logic_error if the handlers were not handed over; as an argument it is
    // evaluated before the write starts.
    writer.WriteResponseAsync(request.Id().value_or(""),
                              std::make_shared<Contracts::Results::Capabilities::CapabilitiesResult>(
                                  std::string(gitVersion_->Version()), std::move(buildInfo),
                                  Contracts::Results::Common::RuntimeSupportInfo(cameraActive, cameraActive),
                                  std::string(kDefaultSelection), descriptors_->Get().Descriptors()));
}

}  // namespace Lumiqhost::Diagnostics::Features::Meta
