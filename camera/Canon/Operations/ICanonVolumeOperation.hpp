#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/Results/VolumeListResult.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
class CameraVolumeInfo;
}  // namespace Lumiqhost::Canon::State

namespace Lumiqhost::Canon::Operations {

// A camera's memory-card volumes: listing them into the camera's `Volumes` and formatting one. Any
// thread may call; the SDK calls run as queued steps on the executor thread. SDK failures are failed
// results (logged once at Error); a cancelled token ends the wait with OperationCanceledException. No
// call retries.
class ICanonVolumeOperation {
  public:
    virtual ~ICanonVolumeOperation() = default;

    // Gives the camera's current volumes back, reads the camera's volumes in one queued step and stores
    // them as the camera's `Volumes` (a failed listing leaves it empty). The result holds the accessible
    // ones: access not 0xFFFFFFFF and storage type not 0.
    virtual Results::VolumeListResult ListVolumesAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                       const Lumiq::Coord::CancellationToken& token) = 0;

    // Formats the volume; a volume whose reference was given back is left to the SDK's answer.
    virtual CanonOperationResult<> FormatVolumeAsync(const std::shared_ptr<State::CameraVolumeInfo>& volume,
                                                     const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Operations
