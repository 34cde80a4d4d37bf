#pragma once

#include <cstdint>

#include "camera/Canon/State/CameraListItem.hpp"
#include "protocol/abstraction/ICamera.hpp"

namespace Lumiqhost::Canon::State {

// Matching a request's camera against a model camera: same CameraId and same ServiceId (so a camera
// of an older list never matches); `Invalidated` plays no part.
struct CameraExtensions {
    static bool IsCameraIdEqual(const LumiqServerApi::Abstraction::ICamera& camera,
                                const CameraListItem& item) {
        return static_cast<std::int64_t>(camera.CameraId()) == item.CameraId() &&
               camera.ServiceId() == item.ServiceId();
    }
};

}  // namespace Lumiqhost::Canon::State
