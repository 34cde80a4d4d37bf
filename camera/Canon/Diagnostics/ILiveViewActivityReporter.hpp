#pragma once

#include <cstdint>

#include "base/log/Logger.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Diagnostics {

// Counts the live-view pictures of each camera and writes their rate to the log: every 2 seconds of
// activity and once when the camera's live view ends. The logger passed in is the live-view
// operation's, so the lines carry its category. Any thread, concurrently; never throws.
class ILiveViewActivityReporter {
  public:
    virtual ~ILiveViewActivityReporter() = default;

    // A new counting window for the camera, dropping the counts of any window it had.
    virtual void SessionStarted(const State::CameraListItem& camera) = 0;
    // One picture saved after `retries` not-ready answers.
    virtual void FrameCompleted(const Lumiq::Log::Logger& logger, const State::CameraListItem& camera,
                                std::int32_t retries) = 0;
    // Ends the camera's window with a summary of what it still counted.
    virtual void SessionEnded(const Lumiq::Log::Logger& logger, const State::CameraListItem& camera) = 0;
};

}  // namespace Lumiqhost::Canon::Diagnostics
