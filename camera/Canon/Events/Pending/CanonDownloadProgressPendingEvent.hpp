/*
 * Carries a progress report as a pending event, so it can travel the same queue as the camera
 * events. The camera and index are fixed answers, and the event is built from the stored
 * percentage on request. The file path is not part of the interface, so a reader needs the
 * concrete type to get it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "camera/Canon/Events/Pending/ICanonPendingEvent.hpp"

namespace Lumiqhost::Canon::Events::Pending {

// A movie-download progress report: the progress-file path the download registered and the percentage.
// It has no camera and index 0; its event is ForDownloadProgress(Percent).
class CanonDownloadProgressPendingEvent final : public ICanonPendingEvent {
  public:
    CanonDownloadProgressPendingEvent(std::string filePath, std::uint32_t percent)
        : filePath_(std::move(filePath)), percent_(percent) {}

    const std::string& FilePath() const noexcept { return filePath_; }
    std::uint32_t Percent() const noexcept { return percent_; }

    const std::shared_ptr<State::CameraListItem>& Camera() const noexcept override { return kNoCamera; }
    // Not a sign of a camera at index 0; test Camera() to tell.
    std::uint32_t CamIndex() const noexcept override { return 0; }
    Values::Event::CanonEventArgs EventArgs() const noexcept override {
        return Values::Event::CanonEventArgs::ForDownloadProgress(percent_);
    }

    friend bool operator==(const CanonDownloadProgressPendingEvent& a,
                           const CanonDownloadProgressPendingEvent& b) noexcept {
        // The event needs no comparison of its own, since it derives from the percentage.
        return a.filePath_ == b.filePath_ && a.percent_ == b.percent_;
    }

  private:
    // Camera() returns a reference, so the empty pointer must outlive the call; one static object
    // serves all records.
    static inline const std::shared_ptr<State::CameraListItem> kNoCamera{};
    std::string filePath_;
    std::uint32_t percent_;
};

}  // namespace Lumiqhost::Canon::Events::Pending
