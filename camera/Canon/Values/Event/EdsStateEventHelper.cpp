#include "camera/Canon/Values/Event/EdsStateEventHelper.hpp"

namespace Lumiqhost::Canon::Values::Event {

std::string_view EdsStateEventHelper::StateEventToString(std::uint32_t eventCode) noexcept {
    switch (eventCode) {
        case 0x300:
            return "All";
        case 0x301:
            return "Shutdown";
        case 0x302:
            return "JobStatusChanged";
        case 0x303:
            return "WillSoonShutDown";
        case 0x304:
            return "ShutDownTimerUpdate";
        case 0x305:
            return "CaptureError";
        case 0x306:
            return "InternalError";
        case 0x309:
            return "AfResult";
        case 0x310:
            return "BulbExposureTime";
        case 0x311:
            return "PowerZoomInfoChanged";
        default:
            return "unknown";
    }
}

}  // namespace Lumiqhost::Canon::Values::Event
