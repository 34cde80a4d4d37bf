#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "protocol/abstraction/enum/FocusVStr.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Focus and the live-view zoom frame of one camera. Any thread, concurrently; SDK work runs only in
// queued steps, and other operations may run between the steps of one call. Refusals (a focus value
// other than Auto, a position outside 0 to 1, no live-view geometry yet) are failed results with code 0
// and queue nothing. A cancelled token ends a wait with OperationCanceledException; the clean-up steps a
// call has begun (button release, AF mode restore, live-view autofocus off) still run, each bounded by a
// few seconds of its own.
class ICanonInputOperation {
  public:
    virtual ~ICanonInputOperation() = default;

    // Moves the zoom frame to fractions (vx1, vy1) of the room it has to move in; needs the geometry of
    // a live-view picture taken since live view was opened or the frame last moved.
    virtual CanonOperationResult<> SetLvPositionAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                      double vx1, double vy1,
                                                      const Lumiq::Coord::CancellationToken& token) = 0;

    // Live-view autofocus: on, a wait for the lens to settle (at most 3 s), off.
    virtual CanonOperationResult<> SetLvFocusAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                   LumiqServerApi::Abstraction::Enum::FocusVStr vStr,
                                                   const Lumiq::Coord::CancellationToken& token) = 0;

    // Autofocus by half-pressing the shutter button (three tries), in One-Shot AF for its duration, and
    // through live view when every press failed.
    virtual CanonOperationResult<> SetFocusAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                 LumiqServerApi::Abstraction::Enum::FocusVStr vStr,
                                                 const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
