#pragma once

#include <memory>
#include <utility>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/Results/DirItemInfo.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Events::Download {

// One file a camera announced, on its way to the disk. An immutable record (value equality over all
// members; tokens compare by the source they belong to). From the moment it is queued it owns one SDK
// reference count on `DirItemRef`, which the download processor gives back after the download.
class CanonDownloadItem {
  public:
    CanonDownloadItem(EDSDKLib::EdsRef dirItemRef, Operations::Results::DirItemInfo dirItemInfo,
                      std::shared_ptr<State::CameraListItem> camera,
                      Lumiq::Coord::CancellationToken monitorCancellationToken)
        : dirItemRef_(dirItemRef),
          dirItemInfo_(std::move(dirItemInfo)),
          camera_(std::move(camera)),
          monitorCancellationToken_(std::move(monitorCancellationToken)) {}

    EDSDKLib::EdsRef DirItemRef() const noexcept { return dirItemRef_; }
    const Operations::Results::DirItemInfo& DirItemInfo() const noexcept { return dirItemInfo_; }
    const std::shared_ptr<State::CameraListItem>& Camera() const noexcept { return camera_; }
    const Lumiq::Coord::CancellationToken& MonitorCancellationToken() const noexcept {
        return monitorCancellationToken_;
    }

    friend bool operator==(const CanonDownloadItem& left, const CanonDownloadItem& right) {
        return left.dirItemRef_ == right.dirItemRef_ && left.dirItemInfo_ == right.dirItemInfo_ &&
               left.camera_ == right.camera_ &&
               left.monitorCancellationToken_ == right.monitorCancellationToken_;
    }

  private:
    EDSDKLib::EdsRef dirItemRef_;
    Operations::Results::DirItemInfo dirItemInfo_;
    std::shared_ptr<State::CameraListItem> camera_;
    Lumiq::Coord::CancellationToken monitorCancellationToken_;
};

}  // namespace Lumiqhost::Canon::Events::Download
