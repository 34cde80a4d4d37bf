#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "camera/Canon/State/CameraListItem.hpp"
#include "diagnostics/contract/results/common/DiagnosticsCameraInfo.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"

namespace Lumiqhost::Diagnostics::Services {

// What the methods that work on the active camera share: the "camera_not_connected" answer when there
// is none, and the camera as results show it. Stateless; any thread.
class ActiveCameraRequirement {
  public:
    static constexpr std::string_view kCode = "camera_not_connected";
    static constexpr std::string_view kMessage = "No camera connected. Use select_camera first.";

    // The active camera; none after answering `id` with camera_not_connected.
    static std::shared_ptr<Canon::State::CameraListItem> RequireActiveCamera(
        const DiagnosticsCameraState& cameraState, Protocol::IDiagnosticsResponseWriter& writer,
        const std::string& id);

    // {index, description, port}, absent texts as "".
    static Contracts::Results::Common::DiagnosticsCameraInfo ToCameraInfo(
        std::int32_t index, const Canon::State::CameraListItem& camera);
};

}  // namespace Lumiqhost::Diagnostics::Services
