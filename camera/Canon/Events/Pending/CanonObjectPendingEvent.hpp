#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "camera/Canon/Events/Pending/ICanonPendingEvent.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Events::Pending {

// An object event as a callback posted it. The record owns one SDK reference to `ObjectRef` (counted in
// the state store before posting) until the processor hands it to a download or releases it.
class CanonObjectPendingEvent final : public ICanonPendingEvent {
  public:
    CanonObjectPendingEvent(std::shared_ptr<State::CameraListItem> camera, std::uint32_t camIndex,
                            Values::Event::CanonEventArgs eventArgs, EDSDKLib::EdsRef objectRef)
        : camera_(std::move(camera)), camIndex_(camIndex), eventArgs_(eventArgs), objectRef_(objectRef) {}

    const std::shared_ptr<State::CameraListItem>& Camera() const noexcept override { return camera_; }
    std::uint32_t CamIndex() const noexcept override { return camIndex_; }
    Values::Event::CanonEventArgs EventArgs() const noexcept override { return eventArgs_; }
    EDSDKLib::EdsRef ObjectRef() const noexcept { return objectRef_; }

    friend bool operator==(const CanonObjectPendingEvent& a, const CanonObjectPendingEvent& b) noexcept {
        return a.camera_ == b.camera_ && a.camIndex_ == b.camIndex_ && a.eventArgs_ == b.eventArgs_ &&
               a.objectRef_ == b.objectRef_;
    }

  private:
    std::shared_ptr<State::CameraListItem> camera_;
    std::uint32_t camIndex_;
    Values::Event::CanonEventArgs eventArgs_;
    EDSDKLib::EdsRef objectRef_;
};

}  // namespace Lumiqhost::Canon::Events::Pending
