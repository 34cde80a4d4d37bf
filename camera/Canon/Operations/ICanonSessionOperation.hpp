#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon {
class ICanonEventHandlers;
}

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Opening and closing SDK sessions of a camera and the small session services other operations need
// (save target, host capacity, keep-alive). Any thread; each call blocks until its queued steps ran, and
// other camera operations may run between the steps of one call. SDK errors come back as results; a
// cancelled token raises OperationCanceledException.
class ICanonSessionOperation {
  public:
    virtual ~ICanonSessionOperation() = default;

    // The whole open: event handlers registered with `handlers`' three callbacks, hidden properties
    // enabled, session opened, opening events settled, pictures sent to the host, auto power-off off
    // where the camera allows it, unlimited host capacity, body id read. An open that fails after the
    // session opened closes it again; the result is the joined trace of the steps taken.
    virtual CanonOperationResult<> OpenCameraAsync(const std::shared_ptr<ICanonEventHandlers>& handlers,
                                                   const std::shared_ptr<State::CameraListItem>& camera,
                                                   const Lumiq::Coord::CancellationToken& token) = 0;

    // Closes the camera's session (and withdraws its event handlers); the result is the session close's.
    virtual CanonOperationResult<> CloseCameraAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                    const Lumiq::Coord::CancellationToken& token) = 0;

    // Opens and at once closes a session of a camera that was detected but never opened, so that its USB
    // device is let go cleanly before its reference is released.
    virtual void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                    const Lumiq::Coord::CancellationToken& token) = 0;

    virtual CanonOperationResult<EDSDKLib::EdsSaveTo> GetSaveToAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) = 0;
    virtual CanonOperationResult<> SetSaveToAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                  EDSDKLib::EdsSaveTo value,
                                                  const Lumiq::Coord::CancellationToken& token) = 0;
    virtual CanonOperationResult<> SetUnlimitedHostCapacityAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) = 0;

    // Asks a camera that announced it will soon sleep to stay awake (the extend-shut-down-timer command).
    virtual CanonOperationResult<> ExtendCameraShutDownTimerAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
