#include "camera/Canon/Values/Event/EdsPropertyEventHelper.hpp"

namespace Lumiqhost::Canon::Values::Event {

std::string_view EdsPropertyEventHelper::PropertyEventToString(std::uint32_t eventCode) noexcept {
    switch (eventCode) {
        case 0x100:
            return "All";
        case 0x101:
            return "PropertyChanged";
        case 0x102:
            return "PropertyDescChanged";
        default:
            return "property_event_unknown";
    }
}

}  // namespace Lumiqhost::Canon::Values::Event
