#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Events/Download/DownloadWaitHandle.hpp"

namespace Lumiqhost::Canon::State {
class CameraListItem;
}

namespace Lumiqhost::Canon::Events::Download {

// The one place where the rest of the process learns about downloads: a cancellation token per camera
// (all cancelled at once by RequestCancellationAll), waiters for the start and end of a camera's next
// download (or of one with a given camera file name), the count of downloads in flight with a signal
// when none is left, and one clean-up action per camera to run after its next successful download.
//
// Any thread. Cameras are keyed by their id text. No call runs a waiter's code: signals wake blocked
// waiters and are completed outside the monitor's lock. WaitForAllDownloadsCompletionAsync throws
// Lumiq::Coord::TimeoutException when its time-out runs out and OperationCanceledException when its token
// is cancelled; nothing else here throws for a caller's input.
class ICanonDownloadMonitor {
  public:
    using CleanupAction = std::function<void(const Lumiq::Coord::CancellationToken&)>;

    virtual ~ICanonDownloadMonitor() = default;

    // While cancellation of all downloads is in force, every token handed out is already cancelled.
    virtual Lumiq::Coord::CancellationToken GetDownloadCancellationToken(
        const State::CameraListItem& camera) = 0;
    virtual void RequestCancellationAll() = 0;
    // RequestCancellationAll, and from then on every token handed out is already cancelled, also once
    // nothing is in flight any more, until NotifySdkStarted: the SDK shutdown's cancel, so that a file
    // announced while the SDK is being stopped never starts a transfer.
    virtual void RequestCancellationUntilSdkStart() = 0;
    // A start of the SDK succeeded: lifts the latch of RequestCancellationUntilSdkStart (nothing else).
    virtual void NotifySdkStarted() = 0;
    virtual void WaitForAllDownloadsCompletionAsync(std::chrono::nanoseconds timeout,
                                                    const Lumiq::Coord::CancellationToken& token) = 0;
    // `expectedCameraFileName` none: the camera's next download, whatever its name (compared ignoring case).
    virtual DownloadWaitHandle PrepareWaitForDownload(const State::CameraListItem& camera,
                                                      std::optional<std::string> expectedCameraFileName) = 0;

    virtual void NotifyDownloadStarted(const State::CameraListItem& camera,
                                       const std::string& cameraFileName) = 0;
    // `localPath`: the file written (the completion's LocalPath).
    virtual void NotifyDownloadCompleted(const State::CameraListItem& camera,
                                         const std::string& cameraFileName, std::int64_t bytes,
                                         const std::string& localPath) = 0;
    virtual void NotifyDownloadFailed(const State::CameraListItem& camera, const std::string& cameraFileName,
                                      bool wasCancelled, std::int64_t bytes) = 0;

    // Replaces an action still pending for the camera.
    virtual void SchedulePostDownloadCleanup(const State::CameraListItem& camera, CleanupAction action) = 0;
    // Runs and removes the camera's pending action, if any; its failure is logged, never passed on.
    virtual void ExecutePostDownloadCleanupAsync(const State::CameraListItem& camera,
                                                 const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Canon::Events::Download
