#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"

namespace Lumiqhost::Canon::Operations::Results {

// The outcome of a volume listing: verdict, trace and SDK code of the listing step, and the accessible
// volumes in the camera's order (none when the listing failed). Immutable; any thread. The volumes stay
// owned by their camera (its `Volumes`); this list only shares them.
//
// Throws std::logic_error "Result data is null on success message." for a successful listing without a
// list.
class VolumeListResult : public CanonOperationResult<std::vector<std::shared_ptr<State::CameraVolumeInfo>>> {
  public:
    using VolumeList = std::vector<std::shared_ptr<State::CameraVolumeInfo>>;

    VolumeListResult(const CanonOperationResult<>& listing, std::optional<VolumeList> accessibleVolumes)
        : CanonOperationResult<VolumeList>(listing.IsSuccess(), listing.Message(), listing.EdsError(),
                                           std::move(accessibleVolumes)) {}
};

}  // namespace Lumiqhost::Canon::Operations::Results
