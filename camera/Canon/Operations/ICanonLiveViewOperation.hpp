#pragma once

#include <memory>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Operations {

// Live view of one camera: switching it on and off on the host and saving one live-view picture to a
// file, keeping the camera's live-view geometry and power-zoom positions current. Any thread,
// concurrently; every SDK step is queued, so other operations may run between two steps of one call.
// SDK failures come back as failed results carrying the chained trace of every step made; a cancelled
// token ends a wait with OperationCanceledException.
class ICanonLiveViewOperation {
  public:
    virtual ~ICanonLiveViewOperation() = default;

    // Sets the host bit of the output device (also when set), switching the live-view mode on first when
    // it is off, then turns the depth-of-field preview off.
    virtual CanonOperationResult<> OpenLiveViewAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                     const Lumiq::Coord::CancellationToken& token) = 0;

    // Clears the host bit and switches the live-view mode off; only logs when the host bit is clear.
    virtual CanonOperationResult<> CloseLiveViewAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                      const Lumiq::Coord::CancellationToken& token) = 0;

    // Saves one picture as the file `fileName` in `directory` (which must exist; a `fileName` that is an
    // absolute path is used alone). The file appears only once the whole picture succeeded: a failed or
    // cancelled picture leaves an earlier file of that name as it was. A name with a NUL character is
    // refused (code 0) before any SDK work.
    virtual CanonOperationResult<> LiveViewPictureAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                        const std::string& directory,
                                                        const std::string& fileName,
                                                        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
