#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Taking a picture by pressing the shutter button through the SDK. Any thread; each call blocks until its
// queued steps ran. SDK errors are results; a cancelled token raises OperationCanceledException. The
// pictures arrive later as object events; these calls only trigger the shot.
class ICanonShutterOperation {
  public:
    virtual ~ICanonShutterOperation() = default;

    // A full press (without AF, falling back to AF and then to the take-picture command for a camera that
    // refuses a press variant), then the button released. ResultData: whether the camera took the command
    // that shoots (false: it refused it, and nothing was shot; a failed release alone leaves it true).
    virtual CanonOperationResult<bool> PressShutterWithCheckAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) = 0;
    // One press-shutter-button command with `state`.
    virtual CanonOperationResult<> PressShutterAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                     EDSDKLib::EdsShutterButton state,
                                                     const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
