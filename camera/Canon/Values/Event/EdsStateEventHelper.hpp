#pragma once

#include <cstdint>
#include <string_view>

namespace Lumiqhost::Canon::Values::Event {

// Names of the SDK's state event codes for log lines; "unknown" for any other code. Any thread.
class EdsStateEventHelper {
  public:
    static std::string_view StateEventToString(std::uint32_t eventCode) noexcept;
};

}  // namespace Lumiqhost::Canon::Values::Event
