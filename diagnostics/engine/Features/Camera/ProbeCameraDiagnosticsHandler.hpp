#pragma once

#include <memory>
#include <string_view>

#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"

namespace Lumiqhost::Diagnostics::Features::Camera {

// "probe_camera": whether the active camera exists and is open, and which one it is. Touches no camera
// and changes nothing; never answers an error. One instance; request thread.
class ProbeCameraDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    explicit ProbeCameraDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);
    explicit ProbeCameraDiagnosticsHandler(std::shared_ptr<Services::DiagnosticsCameraState> cameraState);

    std::string_view MethodName() const override { return "probe_camera"; }
    std::string_view Namespace() const override { return "Lumiqhost.Diagnostics.Features.Camera"; }
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<Services::DiagnosticsCameraState> cameraState_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Camera
