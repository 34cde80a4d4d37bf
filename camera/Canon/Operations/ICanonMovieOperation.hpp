#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/Results/MovieOffStepResult.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Starting and stopping movie recording. Any thread; each call blocks until its queued steps ran. SDK
// errors are results; a cancelled token raises OperationCanceledException (a stop cancelled midway is
// not undone). The movie file arrives later as an object event.
class ICanonMovieOperation {
  public:
    virtual ~ICanonMovieOperation() = default;

    // Save target to the camera, movie mode on, movie servo AF off, then recording started.
    virtual CanonOperationResult<> MovieOnAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                const Lumiq::Coord::CancellationToken& token) = 0;
    // Recording stopped, movie mode off, save target to the host, unlimited host capacity; with the last
    // step that succeeded.
    virtual Results::MovieOffStepResult MovieOffAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                      const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
