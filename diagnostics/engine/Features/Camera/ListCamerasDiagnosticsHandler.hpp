#pragma once

#include <memory>
#include <string_view>

#include "camera/Canon/Operations/ICanonRescanOperation.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"

namespace Lumiqhost::Diagnostics::Features::Camera {

// "list_cameras": the known cameras and the active index. Scans (and stores the new list, clearing the
// previous one) only while no camera is known; a failed scan leaves the store as it was and is still
// answered with what the store holds. Never answers an error. One instance; request thread.
class ListCamerasDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    struct Collaborators {
        std::shared_ptr<Canon::State::ICanonStateStore> StateStore;
        std::shared_ptr<Canon::Operations::ICanonRescanOperation> Rescan;
        std::shared_ptr<Services::DiagnosticsCameraState> CameraState;
    };

    explicit ListCamerasDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);
    explicit ListCamerasDiagnosticsHandler(Collaborators collaborators);

    std::string_view MethodName() const override { return "list_cameras"; }
    std::string_view Namespace() const override { return "Lumiqhost.Diagnostics.Features.Camera"; }
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

  private:
    const Collaborators c_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Camera
