#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "protocol/abstraction/response/IVolumeInfo.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::State {

class CameraListItem;

// One memory card of one camera, as the last volume listing found it. Owns `VolumeRef` (0 once given
// back); the other members never change after construction. Holds its camera weakly (the camera owns
// its volumes). Any thread: the reference is an atomic taken by exchange, so it is released at most once
// however many clears overlap.
class CameraVolumeInfo final : public LumiqServerApi::Abstraction::Response::IVolumeInfo {
  public:
    struct Fields {
        std::string Name;
        std::uint64_t Size = 0;
        std::uint64_t FreeSpace = 0;
        std::uint32_t StorageType = 0;
        std::uint32_t Access = 0;
    };

    CameraVolumeInfo(EDSDKLib::EdsRef volumeRef, Fields fields, std::weak_ptr<CameraListItem> camera,
                     std::shared_ptr<const CameraModelServices> services);

    EDSDKLib::EdsRef VolumeRef() const noexcept { return volumeRef_.load(std::memory_order_acquire); }
    const std::optional<std::string>& Name() const override { return name_; }
    std::uint64_t Size() const override { return fields_.Size; }
    std::uint64_t FreeSpace() const override { return fields_.FreeSpace; }
    std::uint32_t StorageType() const noexcept { return fields_.StorageType; }
    std::uint32_t Access() const noexcept { return fields_.Access; }
    std::shared_ptr<CameraListItem> Camera() const { return camera_.lock(); }

    // "CameraVolumeInfo.VolumeRef (" + the camera's body id + "#" + Name + ")".
    std::string ResourceName() const;

    // Takes the reference (exchange with 0) and releases it with a fresh token bounded by the services'
    // release time-out, so the release also happens when `token` has fired; a release that cannot run
    // is logged (Error, with the resource name) and the reference stays 0. Never throws for the release.
    void ClearAsync(const Lumiq::Coord::CancellationToken& token);
    // Takes the reference (exchange with 0) and lets it go without an SDK call: for a terminated SDK.
    void DropReference() noexcept;

  private:
    std::atomic<EDSDKLib::EdsRef> volumeRef_;
    const Fields fields_;
    const std::optional<std::string> name_;
    const std::weak_ptr<CameraListItem> camera_;
    const std::shared_ptr<const CameraModelServices> services_;
};

}  // namespace Lumiqhost::Canon::State
