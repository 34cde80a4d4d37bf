#pragma once

#include <cstdint>
#include <memory>

#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "protocol/abstraction/ICamera.hpp"

namespace Lumiqhost::Canon::State {

// Finding a camera of the current list. Never fails: no list or no match gives false and none.
// Invalidated cameras are found too (rejecting them is the validators' job).
struct CanonStateStoreExtensions {
    // The first camera with the request's CameraId and ServiceId.
    static bool TryFindCamera(const ICanonStateStore& store,
                              const LumiqServerApi::Abstraction::ICamera& camera,
                              std::shared_ptr<CameraListItem>& item);
    // The first camera with this CameraId, whatever its ServiceId (the interactive console).
    static bool TryGetCameraByIndex(const ICanonStateStore& store, std::int32_t index,
                                    std::shared_ptr<CameraListItem>& item);
};

}  // namespace Lumiqhost::Canon::State
