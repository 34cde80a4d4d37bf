#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/Snapshot.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/Canon/State/ReferenceCounts.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {

// One enumeration result: the SDK's camera-list reference and the cameras found, in enumeration order
// (position = CameraId). Lives in a std::shared_ptr. `ServiceId` tells one enumeration's cameras from
// another's: the creation time in Unix milliseconds, raised to one above the last id issued in this
// process when the clock gives no more (two lists in one millisecond, a clock that stepped back).
//
// Any thread. `Items` is an immutable snapshot replaced whole by AddCamera (cameras are added only while
// a rescan builds the list, before it is published). The list reference is an atomic taken by exchange
// before its release, so overlapping clears release it once.
//
// AddCamera throws std::logic_error "CameraList is invalidated and cannot be modified." on a cleared
// list and std::invalid_argument "Camera reference cannot be zero." (argument "cameraReference") for
// a zero reference. ClearAsync does not catch a failing close of one of its cameras; it propagates and
// the list stays valid.
class CameraList final {
  public:
    static constexpr std::string_view kResourceName = "CameraList._cameraListPtr";
    using ItemList = std::vector<std::shared_ptr<CameraListItem>>;

    CameraList(EDSDKLib::EdsRef cameraListReference, std::shared_ptr<const CameraModelServices> services);

    std::int64_t ServiceId() const noexcept { return serviceId_; }
    EDSDKLib::EdsRef CameraListReference() const noexcept {
        return cameraListPtr_.load(std::memory_order_acquire);
    }
    bool Invalidated() const noexcept { return invalidated_.load(std::memory_order_acquire); }

    std::shared_ptr<const ItemList> Items() const { return items_.Load(); }
    std::size_t Count() const { return Items()->size(); }
    // The item at `index`; throws std::out_of_range past the end.
    std::shared_ptr<CameraListItem> operator[](std::size_t index) const { return Items()->at(index); }

    std::shared_ptr<CameraListItem> AddCamera(EDSDKLib::EdsRef cameraReference);

    // Clears every camera in order, then gives the list reference back and marks the list invalidated.
    // A second clear does nothing.
    void ClearAsync(const Lumiq::Coord::CancellationToken& token);
    // The clear for a terminated SDK: every camera drops its references, the list reference is exchanged
    // with 0, all without an SDK call, and the list is marked invalidated.
    void DropReferences();

    // Adds 1 for the list reference and for every reference its cameras hold.
    void CollectHeldReferences(ReferenceCounts& counts) const;

    // max(nowUnixMilliseconds, last issued + 1), from one process-wide atomic.
    static std::int64_t IssueServiceId(std::int64_t nowUnixMilliseconds) noexcept;

  private:
    std::atomic<EDSDKLib::EdsRef> cameraListPtr_;
    const std::shared_ptr<const CameraModelServices> services_;
    const std::int64_t serviceId_;
    std::atomic<bool> invalidated_{false};
    std::mutex addMutex_;  // serialises AddCamera against itself
    Lumiq::Coord::Snapshot<ItemList> items_{std::make_shared<const ItemList>()};
};

}  // namespace Lumiqhost::Canon::State
