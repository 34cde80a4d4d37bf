/*
 * Filters camera state events by code, stamps the kept ones and holds them in a bounded queue that
 * readers query by age. OnEvent maps the code first, builds the warning before taking the lock,
 * then appends and trims under it. GetRecentWarnings hands out copies made under the same mutex,
 * so a later trim or Clear cannot change a result already returned.
 */
#include "diagnostics/engine/Services/DiagnosticsStateSignalTracker.hpp"

#include <string>
#include <utility>

#include "edsdk/EDSDK.h"

namespace Lumiqhost::Diagnostics::Services {

using Contracts::Results::Health::CameraHealthStateWarning;

DiagnosticsStateSignalTracker::DiagnosticsStateSignalTracker(const Lumiq::Log::LoggerFactory& loggers,
                                                             UtcClock clock)
    : logger_(loggers.CreateLogger(kSourceContext)), clock_(std::move(clock)) {}

Canon::Values::Event::CanonEventKind DiagnosticsStateSignalTracker::EventKind() const {
    return Canon::Values::Event::CanonEventKind::State;
}

// Doubles as the filter for OnEvent: a code without a name here is not kept. The views point at
// string literals, so they stay valid after the call.
std::optional<std::string_view> DiagnosticsStateSignalTracker::MapEventName(
    std::uint32_t eventCode) noexcept {
    switch (eventCode) {
        case kEdsStateEvent_Shutdown:
            return "shutdown";
        case kEdsStateEvent_WillSoonShutDown:
            return "will_soon_shutdown";
        case kEdsStateEvent_ShutDownTimerUpdate:
            return "shutdown_timer_update";
        case kEdsStateEvent_CaptureError:
            return "capture_error";
        case kEdsStateEvent_InternalError:
            return "internal_error";
        default:
            return std::nullopt;
    }
}

void DiagnosticsStateSignalTracker::OnEvent(const Canon::Values::Event::CanonEventArgs& eventArgs,
                                            const std::shared_ptr<Canon::State::CameraListItem>&) {
    const auto name = MapEventName(eventArgs.EventCode());
    if (!name) {
        return;
    }
    CameraHealthStateWarning warning(clock_(), eventArgs.EventCode(), std::string(*name),
                                     eventArgs.Parameter());
    std::lock_guard lock(mutex_);
    warnings_.push_back(std::move(warning));
    // One warning is added per call, so a full buffer goes to 33 entries, the front one leaves and
    // 32 remain.
    while (warnings_.size() > kMaxSignals) {
        // Moved out before pop_front destroys the element, because the log call still reads it.
        const CameraHealthStateWarning dropped = std::move(warnings_.front());
        warnings_.pop_front();
        logger_.Debug(
            "State signal buffer full ({MaxSignals}); dropped oldest signal {EventName} (code "
            "0x{EventCode:X}) "
            "from {TimestampUtc:o}",
            kMaxSignals, dropped.EventName(), dropped.EventCode(), dropped.TimestampUtc().Instant());
    }
}

std::vector<CameraHealthStateWarning> DiagnosticsStateSignalTracker::GetRecentWarnings(
    std::chrono::system_clock::duration window) const {
    // Read once, so one instant judges the whole buffer: at 12:00:00 with a 60 s window, a warning
    // stamped 11:59:00 is still included.
    const auto cutoff = clock_() - window;
    std::vector<CameraHealthStateWarning> recent;
    std::lock_guard lock(mutex_);
    // The scan does not stop at the first match or miss: stamps are taken before the lock and the
    // wall clock can step back, so queue order need not be stamp order.
    for (const CameraHealthStateWarning& warning : warnings_) {
        if (warning.TimestampUtc().Instant() >= cutoff) {
            recent.push_back(warning);
        }
    }
    return recent;
}

void DiagnosticsStateSignalTracker::Clear() {
    std::lock_guard lock(mutex_);
    warnings_.clear();
}

}  // namespace Lumiqhost::Diagnostics::Services
