#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "base/coord/IMonotonicClock.hpp"
#include "camera/Canon/Diagnostics/ILiveViewActivityReporter.hpp"

namespace Lumiqhost::Canon::Diagnostics {

// The live-view activity reporter (see the interface). Windows are keyed by (ServiceId, CameraId), so the
// same camera of a later camera list starts a window of its own; a window whose camera vanished without
// a close stays in the map. The map sits behind one mutex, each window's counts behind its own, and no
// log line is written under either. With Trace enabled on the passed logger, each picture gets its own
// Trace line and the aggregate lines are left out.
class LiveViewActivityReporter final : public ILiveViewActivityReporter {
  public:
    static constexpr std::chrono::seconds kWindow{2};

    explicit LiveViewActivityReporter(std::shared_ptr<const Lumiq::Coord::IMonotonicClock> clock);

    void SessionStarted(const State::CameraListItem& camera) override;
    void FrameCompleted(const Lumiq::Log::Logger& logger, const State::CameraListItem& camera,
                        std::int32_t retries) override;
    void SessionEnded(const Lumiq::Log::Logger& logger, const State::CameraListItem& camera) override;

  private:
    using Key = std::pair<std::int64_t, std::int32_t>;

    struct Snapshot {
        std::int32_t Frames = 0;
        std::int32_t Retries = 0;
        std::chrono::nanoseconds Elapsed{0};
    };

    // The counts of one camera's current window.
    class Window {
      public:
        explicit Window(const Lumiq::Coord::IMonotonicClock& clock);
        std::optional<Snapshot> RecordFrame(std::int32_t retries);
        std::optional<Snapshot> Drain();

      private:
        std::optional<Snapshot> TakeSnapshotIfDue(std::chrono::nanoseconds minimum);  // mutex_ held

        const Lumiq::Coord::IMonotonicClock& clock_;
        std::mutex mutex_;
        std::int64_t start_;        // guarded by mutex_
        std::int32_t frames_ = 0;   // guarded by mutex_
        std::int32_t retries_ = 0;  // guarded by mutex_
    };

    static Key KeyOf(const State::CameraListItem& camera);
    static void LogAggregate(const Lumiq::Log::Logger& logger, std::string_view message,
                             const State::CameraListItem& camera, const Snapshot& snapshot);

    const std::shared_ptr<const Lumiq::Coord::IMonotonicClock> clock_;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<Window>> windows_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Canon::Diagnostics
