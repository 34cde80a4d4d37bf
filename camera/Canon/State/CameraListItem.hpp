#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "camera/Canon/State/PowerZoomState.hpp"
#include "camera/Canon/State/ReferenceCounts.hpp"
#include "protocol/abstraction/enum/CameraStateType.hpp"
#include "protocol/abstraction/enum/NextImageStateType.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {

// One detected camera of one camera list. Lives in a std::shared_ptr, so a command or an event that
// outlives a rescan still holds a valid object; an invalidated item keeps its identity (CameraId,
// ServiceId, body id) for logs and notifications.
//
// Any thread. State, flags, the device type and the power-zoom words are atomics; the texts, the
// next-image settings, the volumes, the live-view geometry and the callback-context handle sit behind
// one per-item mutex and are copied out. `CameraReference` is an atomic that ClearAsync takes by
// exchange with 0 before releasing it, so overlapping clears release it once. Queued SDK work reads the
// reference when it runs, not when it is queued.
//
// ClearAsync does not catch: a cancelled or failing close propagates and leaves the item valid with its
// reference. A release that cannot run is logged (Error) and the reference stays 0.
class CameraListItem final : public std::enable_shared_from_this<CameraListItem> {
  public:
    using CameraStateType = LumiqServerApi::Abstraction::Enum::CameraStateType;
    using NextImageStateType = LumiqServerApi::Abstraction::Enum::NextImageStateType;
    using VolumeList = std::vector<std::shared_ptr<CameraVolumeInfo>>;

    // What the next downloaded files are for and where they go; read and changed as one block.
    struct NextImageSettings {
        NextImageStateType NextImageState = NextImageStateType::Empty;
        std::string NextImageFile;
        std::string NextImagePath;
        std::string UnhandledDirPath;
        std::int32_t ExpectedFileCount = 0;
        std::int32_t FileCount = 0;
        std::int32_t NextImageCnt = 0;
    };

    // The live-view coordinate system and zoom rectangle, and whether they may be used.
    struct EvfGeometry {
        EDSDKLib::EdsSize EvfCoordinateSystem{};
        EDSDKLib::EdsRect EvfZoomRect{};
        bool EvfGeometryValid = false;
    };

    // Made by CameraList::AddCamera only; `cameraReference` is never 0 there.
    CameraListItem(std::int32_t cameraId, std::int64_t serviceId, EDSDKLib::EdsRef cameraReference,
                   std::shared_ptr<const CameraModelServices> services);

    std::int32_t CameraId() const noexcept { return cameraId_; }
    std::int64_t ServiceId() const noexcept { return serviceId_; }
    EDSDKLib::EdsRef CameraReference() const noexcept {
        return cameraReference_.load(std::memory_order_acquire);
    }

    std::optional<std::string> CameraPort() const;
    void SetCameraPort(std::optional<std::string> port);
    std::optional<std::string> CameraDescription() const;
    void SetCameraDescription(std::optional<std::string> description);
    std::uint32_t DeviceType() const noexcept { return deviceType_.load(std::memory_order_acquire); }
    void SetDeviceType(std::uint32_t deviceType) noexcept {
        deviceType_.store(deviceType, std::memory_order_release);
    }
    std::string CameraBodyIdentification() const;
    void SetCameraBodyIdentification(std::string bodyIdentification);

    CameraStateType CameraState() const noexcept { return cameraState_.load(std::memory_order_acquire); }
    void SetCameraState(CameraStateType state) noexcept {
        cameraState_.store(state, std::memory_order_seq_cst);
    }

    // Whether the shutter button was pressed through the SDK and is still owed a release: set by a press
    // command, cleared by a release; a session close releases a button still owed one first.
    bool ShutterReleaseOwed() const noexcept { return shutterReleaseOwed_.load(std::memory_order_acquire); }
    void SetShutterReleaseOwed(bool owed) noexcept {
        shutterReleaseOwed_.store(owed, std::memory_order_release);
    }

    NextImageSettings NextImage() const;
    // Runs `change` on the settings under the item's mutex (keep it short: no waits, no SDK calls).
    void UpdateNextImage(const std::function<void(NextImageSettings&)>& change);

    VolumeList Volumes() const;
    // Installs `volumes` and hands back the list it displaced (whose references the caller clears). Once
    // a clear has taken the camera's reference, nothing is installed any more: `volumes` itself is handed
    // back, so that a listing that ends after the clear gives its references back.
    VolumeList ExchangeVolumes(VolumeList volumes);

    PowerZoomState& PowerZoom() noexcept { return powerZoom_; }
    const PowerZoomState& PowerZoom() const noexcept { return powerZoom_; }

    bool Invalidated() const noexcept { return invalidated_.load(std::memory_order_acquire); }

    EvfGeometry Evf() const;
    void UpdateEvf(const std::function<void(EvfGeometry&)>& change);

    // The callback-context handle the camera's event handlers were registered with (owned by the
    // session operation).
    std::optional<std::uintptr_t> EventContextHandle() const;
    std::optional<std::uintptr_t> ExchangeEventContextHandle(std::optional<std::uintptr_t> handle);

    // "CameraListItem.CameraReference (" + body id + ")".
    std::string ResourceName() const;

    // Gives the volumes' and the camera's references back, closing the camera first (an opened one) or
    // opening and closing it once (a detected, never opened one); then marks the item invalidated. An
    // invalidated item or one without reference is only marked. Volumes a listing stored while the clear
    // ran are given back before the camera's reference.
    void ClearAsync(const Lumiq::Coord::CancellationToken& token);
    // The clear for a terminated SDK: the volumes' and the camera's references are exchanged with 0 and
    // let go without any SDK call (no close, no release), then the item is marked invalidated.
    void DropReferences() noexcept;

    // Adds 1 for the camera reference and for each volume reference still held.
    void CollectHeldReferences(ReferenceCounts& counts) const;

  private:
    // Refuses every later store and hands back the volumes still installed (the list keeps them).
    VolumeList CloseVolumes();

    const std::int32_t cameraId_;
    const std::int64_t serviceId_;
    std::atomic<EDSDKLib::EdsRef> cameraReference_;
    std::atomic<std::uint32_t> deviceType_{0};
    std::atomic<CameraStateType> cameraState_{CameraStateType::Empty};
    std::atomic<bool> invalidated_{false};
    std::atomic<bool> shutterReleaseOwed_{false};
    PowerZoomState powerZoom_;
    const std::shared_ptr<const CameraModelServices> services_;

    mutable std::mutex mutex_;
    std::optional<std::string> cameraPort_;             // guarded by mutex_
    std::optional<std::string> cameraDescription_;      // guarded by mutex_
    std::string cameraBodyIdentification_;              // guarded by mutex_
    NextImageSettings nextImage_;                       // guarded by mutex_
    VolumeList volumes_;                                // guarded by mutex_
    bool volumesClosed_ = false;                        // guarded by mutex_; no volumes stored once set
    EvfGeometry evf_;                                   // guarded by mutex_
    std::optional<std::uintptr_t> eventContextHandle_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Canon::State
