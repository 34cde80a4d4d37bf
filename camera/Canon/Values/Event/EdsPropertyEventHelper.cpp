/*
 * Maps a property event code to its SDK constant's name without the prefix, returning views of
 * string literals that stay valid for the whole run and a fixed fallback for other codes.
 */
#include "camera/Canon/Values/Event/EdsPropertyEventHelper.hpp"

#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Values::Event {

std::string_view EdsPropertyEventHelper::PropertyEventToString(std::uint32_t eventCode) noexcept {
    switch (eventCode) {
        case kEdsPropertyEvent_All:
            return "All";
        case kEdsPropertyEvent_PropertyChanged:
            return "PropertyChanged";
        case kEdsPropertyEvent_PropertyDescChanged:
            return "PropertyDescChanged";
        default:
            return "property_event_unknown";
    }
}

}  // namespace Lumiqhost::Canon::Values::Event
