/*
 * Maps a state event code to its SDK constant's name without the kEdsStateEvent_ prefix. The
 * result is a view of a string literal, so nothing is allocated and it never expires.
 */
#include "camera/Canon/Values/Event/EdsStateEventHelper.hpp"

#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Values::Event {

std::string_view EdsStateEventHelper::StateEventToString(std::uint32_t eventCode) noexcept {
    switch (eventCode) {
        case kEdsStateEvent_All:
            return "All";
        case kEdsStateEvent_Shutdown:
            return "Shutdown";
        case kEdsStateEvent_JobStatusChanged:
            return "JobStatusChanged";
        case kEdsStateEvent_WillSoonShutDown:
            return "WillSoonShutDown";
        case kEdsStateEvent_ShutDownTimerUpdate:
            return "ShutDownTimerUpdate";
        case kEdsStateEvent_CaptureError:
            return "CaptureError";
        case kEdsStateEvent_InternalError:
            return "InternalError";
        case kEdsStateEvent_AfResult:
            return "AfResult";
        case kEdsStateEvent_BulbExposureTime:
            return "BulbExposureTime";
        case kEdsStateEvent_PowerZoomInfoChanged:
            return "PowerZoomInfoChanged";
        // Unlike the fallbacks for object and property events, this text does not say which type
        // of event it was, so the log line has to.
        default:
            return "unknown";
    }
}

}  // namespace Lumiqhost::Canon::Values::Event
