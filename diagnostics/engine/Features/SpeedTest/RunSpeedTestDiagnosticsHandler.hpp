#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureOrchestrator.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {
struct DiagnosticsServices;
}  // namespace Lumiqhost::Diagnostics::DependencyInjection

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// "run_speed_test": one timed shot on the active camera, saved to the named volume's card and downloaded
// (see DiagnosticsCaptureOrchestrator). Checked in this order, each answered with its error and no run:
// an active camera ("camera_not_connected"), a non-empty "volumeName" ("invalid_parameters"), the
// camera's volumes listed again ("internal_error"), a volume of that name ignoring ASCII case
// ("volume_not_found"). Then the run's result is the answer.
//
// One instance; request thread. Without an orchestrator (services made without the camera layer) a run
// throws std::logic_error "run_speed_test was registered without its capture orchestrator.". Catches nothing:
// a cancellation of the caller's token (after the run's final steps) and any other exception leave
// ExecuteAsync for the dispatcher.
class RunSpeedTestDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    static constexpr std::string_view kMethodName = "run_speed_test";
    static constexpr std::string_view kNamespace = "Lumiqhost.Diagnostics.Features.SpeedTest";

    struct Collaborators {
        std::shared_ptr<Services::DiagnosticsCameraState> CameraState;
        std::shared_ptr<Canon::Operations::ICanonVolumeOperation> Volumes;
        std::shared_ptr<DiagnosticsCaptureOrchestrator> Orchestrator;
    };

    explicit RunSpeedTestDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);
    explicit RunSpeedTestDiagnosticsHandler(Collaborators collaborators);

    std::string_view MethodName() const override { return kMethodName; }
    std::string_view Namespace() const override { return kNamespace; }
    std::optional<Contracts::Json::OrderedMap<std::string>> ParameterSchema() const override;
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

  private:
    const Collaborators c_;
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
