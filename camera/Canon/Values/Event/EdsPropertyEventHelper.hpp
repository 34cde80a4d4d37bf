#pragma once

#include <cstdint>
#include <string_view>

namespace Lumiqhost::Canon::Values::Event {

// Names of the SDK's property event codes for log lines; "property_event_unknown" for any other code. Any
// thread.
class EdsPropertyEventHelper {
  public:
    static std::string_view PropertyEventToString(std::uint32_t eventCode) noexcept;
};

}  // namespace Lumiqhost::Canon::Values::Event
