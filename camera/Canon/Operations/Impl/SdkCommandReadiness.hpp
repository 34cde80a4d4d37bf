#pragma once

#include <optional>
#include <string>

#include "camera/Canon/State/CameraListItem.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// Whether a camera can still take an SDK command at the moment a queued function runs, which may be
// long after the caller looked (a release or a terminate may have run meanwhile): the item is not
// invalidated, its state is Opened, it still holds its reference and the SDK runs. Atomic reads only;
// for queued functions, on the thread that runs them.
struct SdkCommandReadiness {
    // None when the camera is ready, else the refusal text for the trace.
    static std::optional<std::string> RefusalFor(const State::CameraListItem& camera,
                                                 const IEdsdkRunState& runState) {
        if (camera.Invalidated()) {
            return "Camera is invalidated.";
        }
        if (camera.CameraState() != State::CameraListItem::CameraStateType::Opened) {
            return "Camera is not open.";
        }
        if (camera.CameraReference() == nullptr) {
            return "Camera reference is released.";
        }
        if (!runState.IsSdkRunning()) {
            return "EDSDK is not running.";
        }
        return std::nullopt;
    }
};

}  // namespace Lumiqhost::Canon::Operations::Impl
