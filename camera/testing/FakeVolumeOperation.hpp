#pragma once

#include <memory>
#include <optional>
#include <string>

#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Testing {

// A volume listing that behaves as the operation queue does for a cancelled token (the call is not run
// and ends with OperationCanceledException). It lists `volumes` into the camera, or, with a `failure`
// message, empties the camera's volumes and fails with that message and EDS_ERR_DEVICE_BUSY. `listings`
// counts the listings that ran. A format is not faked: it fails. Test thread only.
class FakeVolumeOperation final : public Operations::ICanonVolumeOperation {
  public:
    Operations::Results::VolumeListResult ListVolumesAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override {
        token.ThrowIfCancellationRequested();
        ++listings;
        if (failure) {
            camera->ExchangeVolumes({});
            return Operations::Results::VolumeListResult(
                CanonOperationResult<>::CreateFailed(*failure, EDS_ERR_DEVICE_BUSY), std::nullopt);
        }
        camera->ExchangeVolumes(volumes);
        return Operations::Results::VolumeListResult(CanonOperationResult<>(true, "ListVolumesAsync OK", 0),
                                                     volumes);
    }
    CanonOperationResult<> FormatVolumeAsync(const std::shared_ptr<State::CameraVolumeInfo>&,
                                             const Lumiq::Coord::CancellationToken&) override {
        return CanonOperationResult<>::CreateFailed("not faked", 0);
    }

    State::CameraListItem::VolumeList volumes;
    std::optional<std::string> failure;
    int listings = 0;
};

}  // namespace Lumiqhost::Canon::Testing
