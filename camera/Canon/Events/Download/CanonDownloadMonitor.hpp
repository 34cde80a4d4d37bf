#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Completion.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"

namespace Lumiqhost::Canon::Events::Download {

// The process's download monitor (see ICanonDownloadMonitor). One mutex guards the per-camera sources,
// the waiter lists, the global source, the all-done signal and the in-flight count; it is held only for
// map and list work (and, in RequestCancellationAll, for the cancellations), never while a signal is
// completed or a line is logged. The clean-up actions sit apart under their own mutex.
//
// A source is replaced only once it is cancelled (a destroyed source stops cancelling its tokens): the
// global one when the in-flight count is zero, a camera's one when GetDownloadCancellationToken finds it
// cancelled while the global one is not. Neither is replaced while the shutdown's latch
// (RequestCancellationUntilSdkStart) stands. Wait handles must not outlive the monitor (one per process).
class CanonDownloadMonitor final : public ICanonDownloadMonitor {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Events.Download.CanonDownloadMonitor";

    explicit CanonDownloadMonitor(const Lumiq::Log::LoggerFactory& loggerFactory);

    Lumiq::Coord::CancellationToken GetDownloadCancellationToken(
        const State::CameraListItem& camera) override;
    void RequestCancellationAll() override;
    void RequestCancellationUntilSdkStart() override;
    void NotifySdkStarted() override;
    void WaitForAllDownloadsCompletionAsync(std::chrono::nanoseconds timeout,
                                            const Lumiq::Coord::CancellationToken& token) override;
    DownloadWaitHandle PrepareWaitForDownload(const State::CameraListItem& camera,
                                              std::optional<std::string> expectedCameraFileName) override;
    void NotifyDownloadStarted(const State::CameraListItem& camera,
                               const std::string& cameraFileName) override;
    void NotifyDownloadCompleted(const State::CameraListItem& camera, const std::string& cameraFileName,
                                 std::int64_t bytes, const std::string& localPath) override;
    void NotifyDownloadFailed(const State::CameraListItem& camera, const std::string& cameraFileName,
                              bool wasCancelled, std::int64_t bytes) override;
    void SchedulePostDownloadCleanup(const State::CameraListItem& camera, CleanupAction action) override;
    void ExecutePostDownloadCleanupAsync(const State::CameraListItem& camera,
                                         const Lumiq::Coord::CancellationToken& token) override;

    // Downloads started and not yet reported as ended (never below 0).
    std::int32_t InFlightCount() const;

  private:
    struct DownloadWaiter {
        explicit DownloadWaiter(std::optional<std::string> expected)
            : ExpectedFileName(std::move(expected)) {}
        bool MatchesStart(const std::string& cameraFileName) const;  // monitor lock held

        Lumiq::Coord::Completion<void> Started;
        Lumiq::Coord::Completion<DownloadCompletionResult> Completion;
        const std::optional<std::string> ExpectedFileName;
        std::string FilePath;                                               // guarded by the monitor's mutex_
        std::optional<std::chrono::system_clock::time_point> StartedAtUtc;  // guarded by the monitor's mutex_
    };
    using WaiterPtr = std::shared_ptr<DownloadWaiter>;

    void NotifyDownloadEnded(const State::CameraListItem& camera, const std::string& cameraFileName,
                             bool success, bool wasCancelled, std::int64_t bytes,
                             const std::string& localPath);
    std::vector<WaiterPtr> StampStartMatching(const std::string& cameraId, const std::string& cameraFileName,
                                              std::chrono::system_clock::time_point now);  // lock held
    std::vector<WaiterPtr> TakeCompletionMatching(const std::string& cameraId,
                                                  const std::string& cameraFileName);  // lock held
    std::optional<Lumiq::Coord::Completion<void>> DecrementAndCollect();               // lock held
    void ResetGlobalCtsIfCancelled();                                                  // lock held
    static void ResolveCompletion(const std::vector<WaiterPtr>& waiters,
                                  const DownloadCompletionResult& result);
    void Deregister(const std::string& cameraId, const WaiterPtr& waiter) noexcept;

    const Lumiq::Log::Logger logger_;

    mutable std::mutex mutex_;
    std::map<std::string, Lumiq::Coord::CancellationTokenSource> cameraSources_;  // guarded by mutex_
    std::map<std::string, std::vector<WaiterPtr>> waiters_;                       // guarded by mutex_
    Lumiq::Coord::CancellationTokenSource globalSource_;                          // guarded by mutex_
    std::optional<Lumiq::Coord::Completion<void>> allDone_;                       // guarded by mutex_
    std::int32_t inFlight_ = 0;                                                   // guarded by mutex_
    bool cancelledUntilSdkStart_ = false;                                         // guarded by mutex_

    std::mutex cleanupMutex_;
    std::map<std::string, CleanupAction> cleanups_;  // guarded by cleanupMutex_
};

}  // namespace Lumiqhost::Canon::Events::Download
