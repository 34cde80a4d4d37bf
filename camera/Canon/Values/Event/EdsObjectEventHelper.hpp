#pragma once

#include <cstdint>
#include <string_view>

#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Values::Event {

// Names of the SDK's object event codes for log lines; "object_event_unknown" for any other code. Any thread.
class EdsObjectEventHelper {
  public:
    static std::string_view ObjectEventToString(std::uint32_t eventCode) noexcept;
    // True for the transfer requests 0x208 and 0x209 only: a discarded one is cancelled before release.
    static constexpr bool IsTransferRequest(std::uint32_t eventCode) noexcept {
        return eventCode == kEdsObjectEvent_DirItemRequestTransfer ||
               eventCode == kEdsObjectEvent_DirItemRequestTransferDT;
    }
};

}  // namespace Lumiqhost::Canon::Values::Event
