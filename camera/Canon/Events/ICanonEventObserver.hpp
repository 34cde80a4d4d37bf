#pragma once

#include <memory>

#include "camera/Canon/Values/Event/CanonEventArgs.hpp"
#include "camera/Canon/Values/Event/CanonEventKind.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Events {

// Follows the cameras' events without owning the SDK callbacks. The event processing calls OnEvent on
// its own thread, after it handled the event, for every event whose kind shares a bit with EventKind
// (read for every event); `camera` is none when the event has no live camera. OnEvent must be quick and
// must not wait for later events; an exception it throws is logged and the other observers still run.
class ICanonEventObserver {
  public:
    virtual ~ICanonEventObserver() = default;

    virtual Values::Event::CanonEventKind EventKind() const = 0;
    virtual void OnEvent(const Values::Event::CanonEventArgs& eventArgs,
                         const std::shared_ptr<State::CameraListItem>& camera) = 0;
};

}  // namespace Lumiqhost::Canon::Events
