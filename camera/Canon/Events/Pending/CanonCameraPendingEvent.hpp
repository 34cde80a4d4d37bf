#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "camera/Canon/Events/Pending/ICanonPendingEvent.hpp"

namespace Lumiqhost::Canon::Events::Pending {

// What the records of camera events share: the camera found (or none), the context's camera index and
// the event. Immutable; compared member by member (the camera by identity).
class CanonCameraPendingEvent : public ICanonPendingEvent {
  public:
    const std::shared_ptr<State::CameraListItem>& Camera() const noexcept override { return camera_; }
    std::uint32_t CamIndex() const noexcept override { return camIndex_; }
    Values::Event::CanonEventArgs EventArgs() const noexcept override { return eventArgs_; }

  protected:
    CanonCameraPendingEvent(std::shared_ptr<State::CameraListItem> camera, std::uint32_t camIndex,
                            Values::Event::CanonEventArgs eventArgs)
        : camera_(std::move(camera)), camIndex_(camIndex), eventArgs_(eventArgs) {}

    bool SameEvent(const CanonCameraPendingEvent& other) const noexcept {
        return camera_ == other.camera_ && camIndex_ == other.camIndex_ && eventArgs_ == other.eventArgs_;
    }

  private:
    std::shared_ptr<State::CameraListItem> camera_;
    std::uint32_t camIndex_;
    Values::Event::CanonEventArgs eventArgs_;
};

}  // namespace Lumiqhost::Canon::Events::Pending
