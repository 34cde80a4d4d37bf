/*
 * Gives property events a concrete type of their own, while the data and its accessors stay in the
 * base class.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "camera/Canon/Events/Pending/CanonCameraPendingEvent.hpp"

namespace Lumiqhost::Canon::Events::Pending {

// A property event as a callback posted it.
class CanonPropertyPendingEvent final : public CanonCameraPendingEvent {
  public:
    CanonPropertyPendingEvent(std::shared_ptr<State::CameraListItem> camera, std::uint32_t camIndex,
                              Values::Event::CanonEventArgs eventArgs)
        : CanonCameraPendingEvent(std::move(camera), camIndex, eventArgs) {}

    friend bool operator==(const CanonPropertyPendingEvent& a, const CanonPropertyPendingEvent& b) noexcept {
        // SameEvent is protected in the base, so records are compared through their concrete
        // types.
        return a.SameEvent(b);
    }
};

}  // namespace Lumiqhost::Canon::Events::Pending
