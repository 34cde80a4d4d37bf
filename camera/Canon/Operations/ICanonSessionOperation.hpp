#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Opening and closing SDK sessions of a camera (the members the camera model uses when it clears a
// camera). Any thread; each call blocks until its queued steps ran. SDK errors come back as results; a
// cancelled token raises OperationCanceledException.
class ICanonSessionOperation {
  public:
    virtual ~ICanonSessionOperation() = default;

    // Closes the camera's session (and withdraws its event handlers); the result is the session close's.
    virtual CanonOperationResult<> CloseCameraAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                    const Lumiq::Coord::CancellationToken& token) = 0;

    // Opens and at once closes a session of a camera that was detected but never opened, so that its USB
    // device is let go cleanly before its reference is released.
    virtual void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                    const Lumiq::Coord::CancellationToken& token) = 0;

    // Asks a camera that announced it will soon sleep to stay awake (the extend-shut-down-timer command).
    virtual CanonOperationResult<> ExtendCameraShutDownTimerAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
