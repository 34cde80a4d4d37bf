/*
 * Builds the set of services the identity handler needs around a caller's property access and
 * camera state, with a property store that touches no disk. The prober and the property operation
 * share the given access, and the discovery and the service set share one store, so a test sees
 * the effect of a call wherever it is made.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/log/LoggerFactory.hpp"
#include "base/util/TimerFactory.hpp"
#include "camera/Canon/Operations/ICanonInternalPropertyOperation.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "camera/testing/SimCameraOperations.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/Features/Identity/CameraPropertyProber.hpp"
#include "diagnostics/engine/Features/Identity/DiagnosticsPropertyDiscoveryService.hpp"
#include "diagnostics/engine/Features/Identity/IDiscoveredPropertiesStore.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"

namespace Lumiqhost::Diagnostics {

// A discovered-properties store for the identity tests whose file never exists: nothing loads, saves
// are dropped. Any thread.
class IdentityNoFileStore final : public Features::Identity::IDiscoveredPropertiesStore {
  public:
    // Public so that a test can compare the path reported in an answer with it.
    static constexpr const char* kPath = "/nowhere/lumiq.discovered-properties.json";

    const std::string& Path() const override { return path_; }
    // No value means no file, so the discovery starts without known ids.
    std::optional<Features::Identity::DiscoveredPropertiesFile> Load() override { return std::nullopt; }
    void SaveAsync(const Features::Identity::DiscoveredPropertiesFile&,
                   const Lumiq::Coord::CancellationToken&) override {}

  private:
    // A member string, because Path returns a reference that must outlive the call.
    const std::string path_ = kPath;
};

// The services get_camera_identity is made over, as the registration makes them, over the given
// property access and camera list: camera 0 active, a discovery without a file.
inline DependencyInjection::DiagnosticsServices IdentityTestServices(
    const std::shared_ptr<Canon::Operations::ICanonInternalPropertyOperation>& internal,
    const std::shared_ptr<Canon::State::ICanonStateStore>& stateStore,
    const Lumiq::Log::LoggerFactory& loggers) {
    DependencyInjection::DiagnosticsServices services;
    services.CameraState = std::make_shared<Services::DiagnosticsCameraState>(stateStore);
    // Chooses the index only; the list may still be empty, in which case the handler answers that
    // no camera is connected.
    services.CameraState->SetActiveCameraIndex(0);
    services.PropertyProber = std::make_shared<Features::Identity::CameraPropertyProber>(internal);
    services.Camera.PropertyOperation = Canon::Testing::SimCameraOperations::PropertyOver(internal, loggers);
    services.DiscoveredPropertiesStore = std::make_shared<IdentityNoFileStore>();
    // Uses the real timer factory, so time limits in the discovery run on the real clock here.
    services.PropertyDiscovery = std::make_shared<Features::Identity::DiagnosticsPropertyDiscoveryService>(
        services.DiscoveredPropertiesStore, std::make_shared<Utils::TimerFactory>(), loggers);
    return services;
}

}  // namespace Lumiqhost::Diagnostics
