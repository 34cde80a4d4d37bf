#pragma once

#include <cstdint>
#include <memory>

#include "camera/Canon/Values/Event/CanonEventArgs.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Events::Pending {

// What an SDK callback posts for the event processing: the camera it found (or none), the camera index
// of its context (0xFFFFFFFF when the context identified none) and the event. Records are immutable
// once posted and may be read on any thread.
class ICanonPendingEvent {
  public:
    virtual ~ICanonPendingEvent() = default;
    virtual const std::shared_ptr<State::CameraListItem>& Camera() const noexcept = 0;
    virtual std::uint32_t CamIndex() const noexcept = 0;
    virtual Values::Event::CanonEventArgs EventArgs() const noexcept = 0;
};

}  // namespace Lumiqhost::Canon::Events::Pending
