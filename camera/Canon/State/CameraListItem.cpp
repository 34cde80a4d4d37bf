/*
 * Holds the state of one camera and gives its SDK references back in a fixed order. Accessors copy
 * values in or out under one mutex, so no lock is held while a caller works with them. ClearAsync
 * releases the known volumes, settles the session according to the camera state, takes the camera
 * reference, closes the volume list against late stores and releases the camera last.
 * DropReferences reaches the same end state without the SDK.
 */
#include "camera/Canon/State/CameraListItem.hpp"

#include <utility>

#include "camera/Canon/State/Impl/ReferenceRelease.hpp"

namespace Lumiqhost::Canon::State {

CameraListItem::CameraListItem(std::int32_t cameraId, std::int64_t serviceId,
                               EDSDKLib::EdsRef cameraReference,
                               std::shared_ptr<const CameraModelServices> services)
    : cameraId_(cameraId),
      serviceId_(serviceId),
      cameraReference_(cameraReference),
      services_(std::move(services)) {}

std::optional<std::string> CameraListItem::CameraPort() const {
    std::lock_guard lock(mutex_);
    return cameraPort_;
}

void CameraListItem::SetCameraPort(std::optional<std::string> port) {
    std::lock_guard lock(mutex_);
    cameraPort_ = std::move(port);
}

std::optional<std::string> CameraListItem::CameraDescription() const {
    std::lock_guard lock(mutex_);
    return cameraDescription_;
}

void CameraListItem::SetCameraDescription(std::optional<std::string> description) {
    std::lock_guard lock(mutex_);
    cameraDescription_ = std::move(description);
}

std::string CameraListItem::CameraBodyIdentification() const {
    std::lock_guard lock(mutex_);
    return cameraBodyIdentification_;
}

void CameraListItem::SetCameraBodyIdentification(std::string bodyIdentification) {
    std::lock_guard lock(mutex_);
    cameraBodyIdentification_ = std::move(bodyIdentification);
}

CameraListItem::NextImageSettings CameraListItem::NextImage() const {
    std::lock_guard lock(mutex_);
    return nextImage_;
}

// The callback must not call this item's getters that lock mutex_, since std::mutex is not
// recursive and the thread would block on itself. If it throws, the lock is released but changes
// already made stay.
void CameraListItem::UpdateNextImage(const std::function<void(NextImageSettings&)>& change) {
    std::lock_guard lock(mutex_);
    change(nextImage_);
}

CameraListItem::VolumeList CameraListItem::Volumes() const {
    std::lock_guard lock(mutex_);
    return volumes_;
}

CameraListItem::VolumeList CameraListItem::ExchangeVolumes(VolumeList volumes) {
    std::lock_guard lock(mutex_);
    // After the swap the parameter holds the displaced list; once closed, it still holds the
    // caller's own. Either way the returned volumes are the ones not installed here, and the
    // caller has to clear them.
    if (!volumesClosed_) {
        volumes_.swap(volumes);
    }
    return volumes;
}

CameraListItem::VolumeList CameraListItem::CloseVolumes() {
    std::lock_guard lock(mutex_);
    volumesClosed_ = true;
    // Returns a copy, so the callers loop without mutex_. They need that: clearing a volume builds
    // its resource name, which locks this same mutex for the body id.
    return volumes_;
}

CameraListItem::EvfGeometry CameraListItem::Evf() const {
    std::lock_guard lock(mutex_);
    return evf_;
}

void CameraListItem::UpdateEvf(const std::function<void(EvfGeometry&)>& change) {
    std::lock_guard lock(mutex_);
    change(evf_);
}

std::optional<std::uintptr_t> CameraListItem::EventContextHandle() const {
    std::lock_guard lock(mutex_);
    return eventContextHandle_;
}

std::optional<std::uintptr_t> CameraListItem::ExchangeEventContextHandle(
    std::optional<std::uintptr_t> handle) {
    std::lock_guard lock(mutex_);
    // Reading and replacing are one step under the lock, so two callers passing nullopt cannot
    // both receive the same handle; the second gets nullopt.
    std::swap(eventContextHandle_, handle);
    return handle;
}

std::string CameraListItem::ResourceName() const {
    // Locks mutex_ through CameraBodyIdentification, so it must not be called with that mutex
    // held.
    return "CameraListItem.CameraReference (" + CameraBodyIdentification() + ")";
}

void CameraListItem::ClearAsync(const Lumiq::Coord::CancellationToken& token) {
    if (Invalidated() || CameraReference() == nullptr) {
        invalidated_.store(true, std::memory_order_release);
        return;
    }
    // The volumes go first, while a session may still be open.
    for (const std::shared_ptr<CameraVolumeInfo>& volume : Volumes()) {
        if (volume->VolumeRef() != nullptr) {
            volume->ClearAsync(token);
        }
    }
    const Lumiq::Log::Logger& logger = services_->ItemLogger;
    switch (CameraState()) {
        case CameraStateType::Opened: {
            logger.Debug("Clear resources but camera is still open -> closing it");
            // shared_from_this needs the item to be owned by a shared_ptr already; otherwise it
            // throws std::bad_weak_ptr.
            const CanonOperationResult<> closed =
                services_->Session->CloseCameraAsync(shared_from_this(), token);
            // A failure reported as a result is only logged and the references are still released,
            // whereas an exception leaves this method before the camera reference is taken.
            if (closed.IsFailure()) {
                logger.Warning("Close camera failed during clear resources: {ErrorMessage}",
                               closed.Message());
            }
            break;
        }
        case CameraStateType::Detected:
            logger.Debug("Camera was detected but never opened -> open+close session for clean USB release");
            services_->Session->OpenAndImmediatelyCloseCameraAsync(shared_from_this(), token);
            break;
        // In any other state no session call is made, and the clear goes straight on to the
        // references.
        default:
            break;
    }
    // Taken only after the session calls, which get this item and may need its reference. From
    // here on an overlapping clear finds nullptr and does not release it again.
    const EDSDKLib::EdsRef reference = cameraReference_.exchange(nullptr, std::memory_order_acq_rel);
    // A listing may have stored volumes since the loop above; from here on none is stored.
    for (const std::shared_ptr<CameraVolumeInfo>& volume : CloseVolumes()) {
        // Volumes cleared in the first loop come up again here, but their reference is already
        // null, so this call does nothing for them.
        volume->ClearAsync(token);
    }
    if (reference != nullptr) {
        Impl::ReleaseTakenReference(*services_, logger, reference, ResourceName());
    }
    invalidated_.store(true, std::memory_order_release);
}

void CameraListItem::DropReferences() noexcept {
    for (const std::shared_ptr<CameraVolumeInfo>& volume : CloseVolumes()) {
        volume->DropReference();
    }
    cameraReference_.store(nullptr, std::memory_order_release);
    invalidated_.store(true, std::memory_order_release);
}

void CameraListItem::CollectHeldReferences(ReferenceCounts& counts) const {
    if (const EDSDKLib::EdsRef reference = CameraReference(); reference != nullptr) {
        ++counts[reference];
    }
    for (const std::shared_ptr<CameraVolumeInfo>& volume : Volumes()) {
        // Loaded once into a local, so the value tested is the value counted even if a clear
        // empties the volume in between.
        if (const EDSDKLib::EdsRef reference = volume->VolumeRef(); reference != nullptr) {
            ++counts[reference];
        }
    }
}

}  // namespace Lumiqhost::Canon::State
