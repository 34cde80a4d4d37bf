#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "camera/Canon/Operations/ICanonPropertyOperation.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilityPropertySnapshot.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilitySnapshot.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilitySummary.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/Features/Identity/BaselineProperties.hpp"
#include "diagnostics/engine/Features/Identity/CameraPropertyProber.hpp"
#include "diagnostics/engine/Features/Identity/DiagnosticsPropertyDiscoveryService.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

// "get_camera_identity": which camera is active and what it can do. Probes the baseline body and lens
// properties, then the ids this camera model announced earlier (fixed when the request starts), one read
// after another; reads the firmware version; answers one CameraIdentityResult. No active camera is
// answered "camera_not_connected". Failed reads are data in the result, never an error answer; a cancelled
// token ends the request with Lumiq::Coord::OperationCanceledException (the dispatcher's concern). Only
// reads the camera.
//
// A singleton; requests come one at a time, but nothing is kept between them. Made over services that
// may lack some members (registration tests make every handler); a request then throws std::logic_error
// naming what is missing.
class GetCameraIdentityDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    using Snapshot = Contracts::Results::Identity::CameraCapabilityPropertySnapshot;

    explicit GetCameraIdentityDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);

    std::string_view MethodName() const override { return "get_camera_identity"; }
    std::string_view Namespace() const override { return "Lumiqhost.Diagnostics.Features.Identity"; }

    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

    std::vector<Snapshot> ProbeSpecsAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                          const std::vector<PropertySpec>& specs,
                                          const Lumiq::Coord::CancellationToken& token) const;

    static Contracts::Results::Identity::CameraCapabilitySnapshot BuildSnapshot(
        std::vector<Snapshot> results);
    static Contracts::Results::Identity::CameraCapabilitySummary BuildSummary(
        const Contracts::Results::Identity::CameraCapabilitySnapshot& body,
        const Contracts::Results::Identity::CameraCapabilitySnapshot& lens,
        const Contracts::Results::Identity::CameraCapabilitySnapshot& dynamic);

  private:
    const std::shared_ptr<Services::DiagnosticsCameraState> cameraState_;
    const std::shared_ptr<CameraPropertyProber> prober_;
    const std::shared_ptr<Canon::Operations::ICanonPropertyOperation> propertyOperation_;
    const std::shared_ptr<DiagnosticsPropertyDiscoveryService> discovery_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
