/*
 * Counts live-view pictures per camera and logs their rate. A finished picture is added to its
 * camera's window, and the picture that finds the window old enough also takes the totals and
 * restarts it; no timer is involved. Ending a session removes the window from the map and logs
 * what is left in it. The map lock is released before a window's own lock is taken, except while a
 * new window is being put in place.
 */
#include "camera/Canon/Diagnostics/LiveViewActivityReporter.hpp"

#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"

namespace Lumiqhost::Canon::Diagnostics {

using Lumiq::Log::LogLevel;

LiveViewActivityReporter::LiveViewActivityReporter(std::shared_ptr<const Lumiq::Coord::IMonotonicClock> clock)
    : clock_(std::move(clock)) {}

void LiveViewActivityReporter::SessionStarted(const State::CameraListItem& camera) {
    // Built before the lock is taken to keep the locked part short. A picture being recorded at
    // the same moment may still land in the replaced window, and its count goes with it.
    auto window = std::make_shared<Window>(*clock_);
    std::lock_guard lock(mutex_);
    windows_[KeyOf(camera)] = std::move(window);
}

void LiveViewActivityReporter::FrameCompleted(const Lumiq::Log::Logger& logger,
                                              const State::CameraListItem& camera, std::int32_t retries) {
    if (logger.IsEnabled(LogLevel::Trace)) {
        logger.Trace("Live view frame downloaded. Camera={CameraId}, EvfRetries={EvfRetries}",
                     State::CameraListItemExtensions::GetId(camera), retries);
    }
    std::shared_ptr<Window> window;
    {
        std::lock_guard lock(mutex_);
        // The lookup creates an empty slot for an unknown camera, so a picture without a session
        // start opens its own window.
        auto& slot = windows_[KeyOf(camera)];
        if (!slot) {
            slot = std::make_shared<Window>(*clock_);
        }
        // The shared copy keeps the window alive if another thread ends the session before the
        // picture is recorded.
        window = slot;
    }
    if (const auto snapshot = window->RecordFrame(retries)) {
        LogAggregate(logger, "Live view running", camera, *snapshot);
    }
}

void LiveViewActivityReporter::SessionEnded(const Lumiq::Log::Logger& logger,
                                            const State::CameraListItem& camera) {
    std::shared_ptr<Window> window;
    {
        std::lock_guard lock(mutex_);
        const auto it = windows_.find(KeyOf(camera));
        if (it == windows_.end()) {
            return;
        }
        // Taken out of the map under the lock, so a second end for the same camera finds nothing
        // and logs nothing, while a later picture opens a new window.
        window = std::move(it->second);
        windows_.erase(it);
    }
    if (const auto snapshot = window->Drain()) {
        LogAggregate(logger, "Live view session summary", camera, *snapshot);
    }
}

LiveViewActivityReporter::Key LiveViewActivityReporter::KeyOf(const State::CameraListItem& camera) {
    return {camera.ServiceId(), camera.CameraId()};
}

void LiveViewActivityReporter::LogAggregate(const Lumiq::Log::Logger& logger, std::string_view message,
                                            const State::CameraListItem& camera, const Snapshot& snapshot) {
    // The caller has already reset the counts by now, so these totals are dropped, not saved for a
    // later line.
    if (logger.IsEnabled(LogLevel::Trace)) {
        return;
    }
    const double seconds = std::chrono::duration<double>(snapshot.Elapsed).count();
    // 58 pictures in 2.0 s give 29.0; a window of zero length gives 0.0 instead of a division by
    // zero.
    const double fps = seconds > 0 ? snapshot.Frames / seconds : 0.0;
    logger.Information(
        "{Message}. Camera={CameraId}, Frames={Frames}, Fps={Fps:F1}, EvfRetries={EvfRetries}, "
        "Window={WindowSeconds:F1}s",
        message, State::CameraListItemExtensions::GetId(camera), snapshot.Frames, fps, snapshot.Retries,
        seconds);
}

LiveViewActivityReporter::Window::Window(const Lumiq::Coord::IMonotonicClock& clock)
    : clock_(clock), start_(clock.GetTimestamp()) {}

std::optional<LiveViewActivityReporter::Snapshot> LiveViewActivityReporter::Window::RecordFrame(
    std::int32_t retries) {
    std::lock_guard lock(mutex_);
    frames_ += 1;
    retries_ += retries;
    return TakeSnapshotIfDue(kWindow);
}

std::optional<LiveViewActivityReporter::Snapshot> LiveViewActivityReporter::Window::Drain() {
    std::lock_guard lock(mutex_);
    // A minimum of zero lets a window of any age through, so an empty one is what yields nothing
    // here.
    return TakeSnapshotIfDue(std::chrono::nanoseconds(0));
}

std::optional<LiveViewActivityReporter::Snapshot> LiveViewActivityReporter::Window::TakeSnapshotIfDue(
    std::chrono::nanoseconds minimum) {
    const std::int64_t now = clock_.GetTimestamp();
    const std::chrono::nanoseconds elapsed(now - start_);
    // With the 2 s minimum and pictures at 0.5, 1.0, 1.5 and 2.0 s, the first three return nothing
    // and the fourth returns 4 frames over 2.0 s. If pictures stall for 5 s, the next one closes a
    // window longer than 5 s, hence the rate is taken from the measured time.
    if (elapsed < minimum || frames_ == 0) {
        return std::nullopt;
    }
    Snapshot snapshot{frames_, retries_, elapsed};
    start_ = now;
    frames_ = 0;
    retries_ = 0;
    return snapshot;
}

}  // namespace Lumiqhost::Canon::Diagnostics
