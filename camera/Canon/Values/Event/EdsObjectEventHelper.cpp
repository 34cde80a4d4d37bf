/*
 * Maps an object event code to its SDK constant's name without the kEdsObjectEvent_ prefix. The
 * match is exact and goes through a switch on the SDK header's own constants, so the names follow
 * those constants rather than copied numbers.
 */
#include "camera/Canon/Values/Event/EdsObjectEventHelper.hpp"

#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Values::Event {

// The views point at string literals, which live for the whole run, so callers may keep them
// without copying. For example, 0x208 gives "DirItemRequestTransfer" and 0x209 the name ending in
// "DT".
std::string_view EdsObjectEventHelper::ObjectEventToString(std::uint32_t eventCode) noexcept {
    switch (eventCode) {
        case kEdsObjectEvent_All:
            return "All";
        case kEdsObjectEvent_VolumeInfoChanged:
            return "VolumeInfoChanged";
        case kEdsObjectEvent_VolumeUpdateItems:
            return "VolumeUpdateItems";
        case kEdsObjectEvent_FolderUpdateItems:
            return "FolderUpdateItems";
        case kEdsObjectEvent_DirItemCreated:
            return "DirItemCreated";
        case kEdsObjectEvent_DirItemRemoved:
            return "DirItemRemoved";
        case kEdsObjectEvent_DirItemInfoChanged:
            return "DirItemInfoChanged";
        case kEdsObjectEvent_DirItemContentChanged:
            return "DirItemContentChanged";
        case kEdsObjectEvent_DirItemRequestTransfer:
            return "DirItemRequestTransfer";
        case kEdsObjectEvent_DirItemRequestTransferDT:
            return "DirItemRequestTransferDT";
        case kEdsObjectEvent_DirItemCancelTransferDT:
            return "DirItemCancelTransferDT";
        case kEdsObjectEvent_VolumeAdded:
            return "VolumeAdded";
        case kEdsObjectEvent_VolumeRemoved:
            return "VolumeRemoved";
        // A code without a case gets this fixed text, which does not contain the number; a caller
        // who needs it must log the code too.
        default:
            return "object_event_unknown";
    }
}

}  // namespace Lumiqhost::Canon::Values::Event
