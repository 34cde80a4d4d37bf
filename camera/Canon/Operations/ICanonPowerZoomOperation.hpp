#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "protocol/abstraction/enum/PowerZoomDriveType.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Drives a camera's power zoom: one queued command, made once (no retry on a busy camera); whether the
// lens has a power zoom is the camera's answer. Any thread. A drive type outside the five named ones
// throws ArgumentOutOfRangeException (parameter "powerZoomDriveType") before anything is queued; a
// cancelled token ends the wait with OperationCanceledException.
class ICanonPowerZoomOperation {
  public:
    virtual ~ICanonPowerZoomOperation() = default;

    virtual CanonOperationResult<> PowerZoomDriveAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        LumiqServerApi::Abstraction::Enum::PowerZoomDriveType powerZoomDriveType,
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
