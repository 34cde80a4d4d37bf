/*
 * Holds a camera's state event for the event processing. It implements the interface directly with
 * its own members, so a cast to CanonCameraPendingEvent does not match it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "camera/Canon/Events/Pending/ICanonPendingEvent.hpp"

namespace Lumiqhost::Canon::Events::Pending {

// A state event as a callback posted it (value equality: same camera object, index and event).
class CanonStatePendingEvent final : public ICanonPendingEvent {
  public:
    CanonStatePendingEvent(std::shared_ptr<State::CameraListItem> camera, std::uint32_t camIndex,
                           Values::Event::CanonEventArgs eventArgs)
        : camera_(std::move(camera)), camIndex_(camIndex), eventArgs_(eventArgs) {}

    // The reference points into this record; copy the pointer to keep the camera beyond it.
    const std::shared_ptr<State::CameraListItem>& Camera() const noexcept override { return camera_; }
    std::uint32_t CamIndex() const noexcept override { return camIndex_; }
    Values::Event::CanonEventArgs EventArgs() const noexcept override { return eventArgs_; }

    friend bool operator==(const CanonStatePendingEvent& a, const CanonStatePendingEvent& b) noexcept {
        // Pointers compare by address; two records without a camera are equal when index and event
        // match.
        return a.camera_ == b.camera_ && a.camIndex_ == b.camIndex_ && a.eventArgs_ == b.eventArgs_;
    }

  private:
    // Shared ownership keeps the camera object alive while the record waits in the queue.
    std::shared_ptr<State::CameraListItem> camera_;
    std::uint32_t camIndex_;
    Values::Event::CanonEventArgs eventArgs_;
};

}  // namespace Lumiqhost::Canon::Events::Pending
