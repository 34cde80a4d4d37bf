/*
 * Ties camera events to the shot being timed. Begin stores a shared timeline, OnEvent takes its
 * own reference to it and marks it, and End lets go of it.
 */
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureSignalTracker.hpp"

#include <utility>

#include "edsdk/EDSDK.h"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

void DiagnosticsCaptureSignalTracker::Begin(std::shared_ptr<ShotTimeline> timeline) {
    std::lock_guard lock(mutex_);
    armed_ = std::move(timeline);
}

void DiagnosticsCaptureSignalTracker::End() {
    // Declared before the lock so it is destroyed after the unlock: a last reference then frees
    // the timeline outside the mutex.
    std::shared_ptr<ShotTimeline> released;
    std::lock_guard lock(mutex_);
    released = std::exchange(armed_, nullptr);
}

Canon::Values::Event::CanonEventKind DiagnosticsCaptureSignalTracker::EventKind() const {
    return Canon::Values::Event::CanonEventKind::Object;
}

void DiagnosticsCaptureSignalTracker::OnEvent(const Canon::Values::Event::CanonEventArgs& eventArgs,
                                              const std::shared_ptr<Canon::State::CameraListItem>&) {
    const std::uint32_t code = eventArgs.EventCode();
    if (code != kEdsObjectEvent_DirItemCreated && code != kEdsObjectEvent_DirItemRequestTransfer) {
        return;
    }
    std::shared_ptr<ShotTimeline> timeline;
    {
        std::lock_guard lock(mutex_);
        // The copy keeps the timeline alive if End runs now, so a mark can still land just after
        // End.
        timeline = armed_;
    }
    if (timeline) {
        timeline->MarkFirstRelatedEvent(code);
    }
}

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
