#pragma once

#include <string>

#include "camera/Canon/State/CameraListItem.hpp"
#include "protocol/common/Camera.hpp"
#include "protocol/common/CameraInfo.hpp"

namespace Lumiqhost::Canon::State {

// Texts and wire records of a camera item. Any thread (each reads the item's copy-out getters).
struct CameraListItemExtensions {
    // "CameraId: " + CameraId + " ServiceId: " + ServiceId, invariant decimal.
    static std::string GetId(const CameraListItem& item);
    static LumiqServerApi::Common::Camera ToCamera(const CameraListItem& item);
    // Port, description and body id "" when absent; the state read once.
    static LumiqServerApi::Common::CameraInfo ToReadonlyCameraInfo(const CameraListItem& item);
};

}  // namespace Lumiqhost::Canon::State
