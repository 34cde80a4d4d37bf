#include "camera/Canon/Values/Event/EdsObjectEventHelper.hpp"

namespace Lumiqhost::Canon::Values::Event {

std::string_view EdsObjectEventHelper::ObjectEventToString(std::uint32_t eventCode) noexcept {
    switch (eventCode) {
        case 0x200:
            return "All";
        case 0x201:
            return "VolumeInfoChanged";
        case 0x202:
            return "VolumeUpdateItems";
        case 0x203:
            return "FolderUpdateItems";
        case 0x204:
            return "DirItemCreated";
        case 0x205:
            return "DirItemRemoved";
        case 0x206:
            return "DirItemInfoChanged";
        case 0x207:
            return "DirItemContentChanged";
        case 0x208:
            return "DirItemRequestTransfer";
        case 0x209:
            return "DirItemRequestTransferDT";
        case 0x20A:
            return "DirItemCancelTransferDT";
        case 0x20C:
            return "VolumeAdded";
        case 0x20D:
            return "VolumeRemoved";
        default:
            return "object_event_unknown";
    }
}

}  // namespace Lumiqhost::Canon::Values::Event
