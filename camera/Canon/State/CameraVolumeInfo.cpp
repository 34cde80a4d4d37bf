/*
 * Holds one volume's SDK reference and lets it go at most once, either through the release service
 * or by just forgetting it. The owning camera is known only weakly and serves to name the volume
 * in logs.
 */
#include "camera/Canon/State/CameraVolumeInfo.hpp"

#include <utility>

#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/Impl/ReferenceRelease.hpp"

namespace Lumiqhost::Canon::State {

CameraVolumeInfo::CameraVolumeInfo(EDSDKLib::EdsRef volumeRef, Fields fields,
                                   std::weak_ptr<CameraListItem> camera,
                                   std::shared_ptr<const CameraModelServices> services)
    : volumeRef_(volumeRef),
      fields_(std::move(fields)),
      name_(fields_.Name),
      camera_(std::move(camera)),
      services_(std::move(services)) {}

std::string CameraVolumeInfo::ResourceName() const {
    const std::shared_ptr<CameraListItem> camera = camera_.lock();
    // If the camera is gone, the body id is empty and a volume named CARD reads
    // "CameraVolumeInfo.VolumeRef (#CARD)".
    const std::string bodyId = camera ? camera->CameraBodyIdentification() : std::string();
    return "CameraVolumeInfo.VolumeRef (" + bodyId + "#" + fields_.Name + ")";
}

void CameraVolumeInfo::ClearAsync(const Lumiq::Coord::CancellationToken& /*token: the release has its own*/) {
    const EDSDKLib::EdsRef reference = volumeRef_.exchange(nullptr, std::memory_order_acq_rel);
    if (reference != nullptr) {
        Impl::ReleaseTakenReference(*services_, services_->VolumeLogger, reference, ResourceName());
    }
}

void CameraVolumeInfo::DropReference() noexcept {
    volumeRef_.store(nullptr, std::memory_order_release);
}

}  // namespace Lumiqhost::Canon::State
