#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"
#include "camera/Canon/Operations/ICanonDirectoryOperation.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/Operations/ICanonShutterOperation.hpp"
#include "camera/Canon/Operations/Results/DirItemInfo.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "diagnostics/contract/results/common/DiagnosticsCameraInfo.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureTransferMetrics.hpp"
#include "diagnostics/contract/results/speedtest/DiagRunResult.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsBusyRetryService.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureSignalTracker.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsRunCollector.hpp"
#include "diagnostics/engine/Features/SpeedTest/IDiagnosticsCaptureOptions.hpp"
#include "diagnostics/engine/Features/SpeedTest/LatencyTrendService.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"
#include "diagnostics/engine/Services/TempDirectoryCleanup.hpp"
#include "diagnostics/engine/Services/UtcClock.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// Runs one speed test on a camera: SaveTo read and switched to Both (else Camera), unlimited host
// capacity, a fresh run folder "edsdk-diag/<run id>" in the user's private temporary folder (older runs
// than an hour removed first), the camera's download road armed for that folder and a download waiter
// registered; the shutter pressed with busy retries, the download awaited within one capture window (a
// source linked to the caller's token that cancels itself after CaptureWaitTimeout), the local file
// opened and closed again, the shot's own file deleted from the card; then the final steps, whatever
// happened: tracker disarmed, waiter removed, every found card reference released and SaveTo restored
// (both with a fresh token bounded to 5 s, also after the caller cancelled; failures logged at Warning),
// download fields reset. Spans "preparation", "capture", "wait_for_capture", "download", "cleanup" and
// their events go out at once as "diag_event" through the writer.
//
// The clean-up deletes only the shot's own file: every file of the volume with the downloaded name
// (ignoring ASCII case) and size is a candidate; exactly one is deleted, none or several leave the card
// as it is ("cleanup_not_found").
//
// One shared instance; one run at a time (the dispatcher's), on the request's thread; the signal
// tracker's events come from the event thread. A run ends with its result in every case but one: when
// the caller's token is cancelled the final steps run and OperationCanceledException leaves.
class DiagnosticsCaptureOrchestrator {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Diagnostics.Features.SpeedTest.DiagnosticsCaptureOrchestrator";
    static constexpr std::string_view kWorkingFolder = "edsdk-diag";
    static constexpr std::string_view kCleanupResourceName = "diagnostics-cleanup-file-item";
    static constexpr std::chrono::seconds kCleanupTimeout{5};
    static constexpr std::int64_t kHostFinalizeSlowMs = 1200;

    // Every file of `volume` named `fileName` (ignoring ASCII case), their references the caller's.
    using FindFilesByName = std::function<std::vector<Canon::Operations::Results::DirItemInfo>(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const std::shared_ptr<const Canon::State::CameraVolumeInfo>& volume, std::string_view fileName,
        const Lumiq::Coord::CancellationToken& token)>;

    // The host's last touch of the downloaded file (step of the "download" span); throws what the file
    // system reports, OperationCanceledException for a cancelled token.
    using HostFinalize = std::function<void(const std::filesystem::path& localFile,
                                            const Lumiq::Coord::CancellationToken& token)>;

    struct Collaborators {
        std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> Lifecycle;
        std::shared_ptr<Canon::Operations::ICanonSessionOperation> Session;
        std::shared_ptr<Canon::Operations::ICanonShutterOperation> Shutter;
        std::shared_ptr<Canon::Operations::ICanonDirectoryOperation> Directory;
        std::shared_ptr<Canon::Events::Download::ICanonDownloadMonitor> DownloadMonitor;
        FindFilesByName FindFiles;
        std::shared_ptr<DiagnosticsBusyRetryService> BusyRetry;
        std::shared_ptr<LatencyTrendService> LatencyTrend;
        std::shared_ptr<Services::TempDirectoryCleanup> TempDirectoryCleanup;
        std::shared_ptr<DiagnosticsCaptureSignalTracker> SignalTracker;
        std::shared_ptr<Protocol::IDiagnosticsResponseWriter> ResponseWriter;
        Lumiq::Log::Logger Logger;
        std::shared_ptr<const IDiagnosticsCaptureOptions> Options;
        Services::UtcClock Clock;
        // The system temporary folder; empty: the platform's (TMPDIR honoured).
        std::filesystem::path SystemTemporary;
        // None: the file opened read-only and closed again.
        HostFinalize FinalizeOnHost;
    };

    // Throws std::invalid_argument when a collaborator is missing.
    explicit DiagnosticsCaptureOrchestrator(Collaborators collaborators);

    // The file opened read-only and closed again.
    static void OpenAndCloseLocalFile(const std::filesystem::path& localFile,
                                      const Lumiq::Coord::CancellationToken& token);

    std::shared_ptr<const Contracts::Results::SpeedTest::DiagRunResult> CaptureAndTransferAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const std::shared_ptr<Canon::State::CameraVolumeInfo>& volume,
        const Contracts::Results::Common::DiagnosticsCameraInfo& identity,
        const Lumiq::Coord::CancellationToken& token) const;

    // Throws std::runtime_error "Failed to read SaveTo property, EDS error 0x<8 hex>. Aborting to prevent
    // leaving camera in unexpected state." when the camera does not answer it.
    EDSDKLib::EdsSaveTo ReadSaveToAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                        const Lumiq::Coord::CancellationToken& token) const;
    // Both, else Camera; a refused value is logged at Warning, never thrown.
    void ConfigureSaveToAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                              const Lumiq::Coord::CancellationToken& token) const;

    std::shared_ptr<const Contracts::Results::SpeedTest::DiagRunResult> BuildResult(
        const std::string& runId, std::chrono::system_clock::time_point startedAt, const std::string& status,
        const Contracts::Results::Common::DiagnosticsCameraInfo& identity,
        const DiagnosticsRunCollector& collector,
        std::optional<Contracts::Results::SpeedTest::DiagCaptureTransferMetrics> captureTransfer) const;

  private:
    struct Run;

    void RunBody(Run& run, const Lumiq::Coord::CancellationToken& token) const;
    // False when the shot ended early (its result built).
    bool Capture(Run& run, const Lumiq::Coord::CancellationToken& token) const;
    bool WaitAndDownload(Run& run, const Lumiq::Coord::CancellationToken& window,
                         const Lumiq::Coord::CancellationToken& token) const;
    void CleanupCard(Run& run, const Lumiq::Coord::CancellationToken& token) const;
    void FinalSteps(Run& run) const;
    std::shared_ptr<const Contracts::Results::SpeedTest::DiagRunResult> FinalResult(Run& run) const;

    const Collaborators c_;
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
