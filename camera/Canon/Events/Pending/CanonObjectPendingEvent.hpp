#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "camera/Canon/Events/Pending/CanonCameraPendingEvent.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Events::Pending {

// An object event as a callback posted it. The record owns one SDK reference to `ObjectRef` (counted in
// the state store before posting) until the processor hands it to a download or releases it.
class CanonObjectPendingEvent final : public CanonCameraPendingEvent {
  public:
    CanonObjectPendingEvent(std::shared_ptr<State::CameraListItem> camera, std::uint32_t camIndex,
                            Values::Event::CanonEventArgs eventArgs, EDSDKLib::EdsRef objectRef)
        : CanonCameraPendingEvent(std::move(camera), camIndex, eventArgs), objectRef_(objectRef) {}

    EDSDKLib::EdsRef ObjectRef() const noexcept { return objectRef_; }

    friend bool operator==(const CanonObjectPendingEvent& a, const CanonObjectPendingEvent& b) noexcept {
        return a.SameEvent(b) && a.objectRef_ == b.objectRef_;
    }

  private:
    EDSDKLib::EdsRef objectRef_;
};

}  // namespace Lumiqhost::Canon::Events::Pending
