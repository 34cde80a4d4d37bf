/*
 * Carries out one speed test shot and turns whatever happens into a run result.
 * CaptureAndTransferAsync creates a Run, which RunBody takes through preparation, Capture,
 * WaitAndDownload and CleanupCard; these share status, span, wait handle and file data through it.
 * A step that fails in an expected way builds its result in `early` and returns false, while
 * exceptions are sorted in CaptureAndTransferAsync. FinalSteps then undoes what the Run says was
 * set up, and FinalResult must come after it.
 */
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureOrchestrator.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/util/UserTemporaryDirectory.hpp"
#include "camera/Canon/Events/Download/DownloadWaitHandle.hpp"
#include "diagnostics/engine/Features/SpeedTest/ShotTimeline.hpp"
#include "diagnostics/engine/Features/SpeedTest/SpeedTestTexts.hpp"
#include "diagnostics/engine/Services/DiagnosticsErrorService.hpp"
#include "diagnostics/engine/Services/DiagnosticsWorkingDirectory.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

using Canon::Operations::Results::DirItemInfo;
using Contracts::Results::Common::DiagnosticsCameraInfo;
using Contracts::Results::SpeedTest::DiagCaptureStageTiming;
using Contracts::Results::SpeedTest::DiagCaptureTransferMetrics;
using Contracts::Results::SpeedTest::DiagError;
using Contracts::Results::SpeedTest::DiagEvent;
using Contracts::Results::SpeedTest::DiagMetrics;
using Contracts::Results::SpeedTest::DiagRunResult;
using Contracts::Results::SpeedTest::DiagSessionMetrics;
using Contracts::Results::SpeedTest::DiagSpan;
using EDSDKLib::EdsSaveTo;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;

namespace {

// Eight attempts leave seven waits, 150 + 300 + 600 + 1200 + 1500 + 1500 + 1500 = 6750 ms at most,
// plus the time of the calls themselves.
constexpr int kShutterAttempts = 8;
constexpr int kShutterFirstDelayMs = 150;
constexpr int kShutterDelayCapMs = 1500;
// Four attempts leave three waits of 75, 150 and 300 ms, 525 ms in all, so the cap is not reached
// with these numbers.
constexpr int kDeleteAttempts = 4;
constexpr int kDeleteFirstDelayMs = 75;
constexpr int kDeleteDelayCapMs = 1500;

constexpr std::string_view SaveToName(EdsSaveTo value) {
    return value == EdsSaveTo::Both ? "Both" : value == EdsSaveTo::Camera ? "Camera" : "Host";
}

// Works for shared pointers and std::function alike, since both test false when empty.
template <class T>
void Require(const T& collaborator, std::string_view name) {
    if (!collaborator) {
        throw std::invalid_argument("DiagnosticsCaptureOrchestrator needs " + std::string(name) + ".");
    }
}

}  // namespace

// The state of one run; lives inside one CaptureAndTransferAsync call.
struct DiagnosticsCaptureOrchestrator::Run {
    // Members are initialised in the order of their declaration, so startedAt has its value before
    // runId is built from it. Keep that order when adding fields.
    Run(std::shared_ptr<Canon::State::CameraListItem> camera,
        std::shared_ptr<Canon::State::CameraVolumeInfo> volume, DiagnosticsCameraInfo identity,
        const Collaborators& c)
        : camera(std::move(camera)),
          volume(std::move(volume)),
          identity(std::move(identity)),
          startedAt(c.Clock()),
          runId("diag-" + SpeedTestTexts::UtcStamp(startedAt, false) + "-" + SpeedTestTexts::NewGuidHex()),
          collector(
              [writer = c.ResponseWriter](const DiagEvent& event) {
                  // The event arrives by reference, so the writer is handed its own shared copy
                  // that can outlive this callback. The lambda holds the writer itself, not the
                  // collaborators.
                  writer->WriteEventAsync("diag_event", std::make_shared<const DiagEvent>(event));
              },
              c.Logger, c.Clock),
          timeline(std::make_shared<ShotTimeline>(c.Clock)) {}

    // Replaces `current` without completing it, so the previous span must be closed first.
    void Open(std::string_view name) { current = collector.StartSpan(name); }
    // Does nothing when no span is open, which lets the exception handlers call it wherever the
    // run stopped.
    void Close(std::string_view status, std::optional<std::string> errorCode = std::nullopt) {
        if (current) {
            collector.CompleteSpan(*current, status, std::move(errorCode));
            current.reset();
        }
    }

    const std::shared_ptr<Canon::State::CameraListItem> camera;
    const std::shared_ptr<Canon::State::CameraVolumeInfo> volume;
    const DiagnosticsCameraInfo identity;
    const std::chrono::system_clock::time_point startedAt;
    const std::string runId;
    // Stays PASS unless a step lowers it: WARN when only the card clean-up fell short, FAIL when
    // the capture or the download did.
    std::string status = "PASS";
    DiagnosticsRunCollector collector;
    // Shared because the signal tracker is given the same timeline and reports into it during the
    // shot.
    const std::shared_ptr<ShotTimeline> timeline;
    std::filesystem::path runFolder;
    // Empty until the camera's setting has been read; FinalSteps restores only a value that is
    // present.
    std::optional<EdsSaveTo> savedSaveTo;
    std::optional<Canon::Events::Download::DownloadWaitHandle> waitHandle;
    std::optional<DiagSpan> current;
    std::optional<std::string> fileName;
    std::optional<std::filesystem::path> localPath;
    std::int64_t bytes = 0;
    std::int64_t transferMs = 0;
    // Kept in the Run and not in CleanupCard, so that FinalSteps can release the references even
    // when the deletion throws.
    std::vector<DirItemInfo> foundItems;
    // Set by a failed capture or download; FinalResult then returns it as it is and records no
    // shot in the latency trend.
    std::shared_ptr<const DiagRunResult> early;
};

DiagnosticsCaptureOrchestrator::DiagnosticsCaptureOrchestrator(Collaborators collaborators)
    : c_(std::move(collaborators)) {
    // Checking here makes a wiring mistake fail at construction and not halfway through a shot.
    // SystemTemporary and FinalizeOnHost are not checked because an empty value selects their
    // default.
    Require(c_.Lifecycle, "the SDK lifecycle operation");
    Require(c_.Session, "the session operation");
    Require(c_.Shutter, "the shutter operation");
    Require(c_.Directory, "the directory operation");
    Require(c_.DownloadMonitor, "the download monitor");
    Require(c_.FindFiles, "the camera file lookup");
    Require(c_.BusyRetry, "the busy retry service");
    Require(c_.LatencyTrend, "the latency trend service");
    Require(c_.TempDirectoryCleanup, "the temporary folder clean-up");
    Require(c_.SignalTracker, "the capture signal tracker");
    Require(c_.ResponseWriter, "the response writer");
    Require(c_.Options, "the capture options");
    Require(c_.Clock, "a clock");
}

void DiagnosticsCaptureOrchestrator::OpenAndCloseLocalFile(const std::filesystem::path& localFile,
                                                           const CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    // Opening proves that the file exists and is readable; no content is read. O_CLOEXEC keeps the
    // descriptor out of child processes started meanwhile.
    const int fd = ::open(localFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Could not open " + localFile.string());
    }
    ::close(fd);
}

std::shared_ptr<const DiagRunResult> DiagnosticsCaptureOrchestrator::CaptureAndTransferAsync(
    const std::shared_ptr<Canon::State::CameraListItem>& camera,
    const std::shared_ptr<Canon::State::CameraVolumeInfo>& volume, const DiagnosticsCameraInfo& identity,
    const CancellationToken& token) const {
    Run run(camera, volume, identity, c_);
    std::exception_ptr callerCancellation;
    try {
        RunBody(run, token);
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // The capture window and the caller's token raise the same exception type, so the caller's
        // token decides: if it is not cancelled, the cancellation is reported as a timeout. If
        // both have fired, the caller's cancellation wins.
        if (token.IsCancellationRequested()) {
            // Held back and not rethrown at once, because FinalSteps must still restore the camera
            // first.
            callerCancellation = std::current_exception();
            run.Close("error", "cancelled");
        } else {
            run.status = "FAIL";
            run.collector.AddFinding("capture_timeout", "No captured file found within timeout.");
            run.collector.AddError(
                DiagError("capture_timeout", "No captured file found within timeout window.", false, false));
            run.Close("error", "capture_timeout");
            c_.Logger.Warning("Capture wait timed out after {Timeout}s",
                              std::chrono::duration<double>(c_.Options->CaptureWaitTimeout()).count());
        }
    } catch (...) {
        std::string message = "Unknown error";
        try {
            // Rethrows the exception being handled only to learn its type and text; once the inner
            // handlers are left, it is the current exception again for the log call below.
            throw;
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
            // Not a standard exception: the record carries the generic text.
        }
        run.status = "FAIL";
        run.collector.AddError(DiagError("internal_error", message, false, false));
        run.Close("error", "internal_error");
        c_.Logger.Error(std::current_exception(), "Speed test failed unexpectedly");
    }
    // Stands after the try block so that success, failure and cancellation all pass through it
    // before a result or an exception leaves.
    FinalSteps(run);
    if (callerCancellation) {
        std::rethrow_exception(callerCancellation);
    }
    return FinalResult(run);
}

void DiagnosticsCaptureOrchestrator::RunBody(Run& run, const CancellationToken& token) const {
    run.Open("preparation");
    // Must come before any change to the camera: if the read throws, the run ends with the setting
    // untouched and nothing to restore.
    run.savedSaveTo = ReadSaveToAsync(run.camera, token);
    ConfigureSaveToAsync(run.camera, token);
    // A camera that refuses the capacity still shoots; the download tells.
    static_cast<void>(c_.Session->SetUnlimitedHostCapacityAsync(run.camera, token));
    const std::filesystem::path root =
        c_.SystemTemporary.empty()
            ? Services::DiagnosticsWorkingDirectory::Prepare(kWorkingFolder)
            : Services::DiagnosticsWorkingDirectory::Prepare(c_.SystemTemporary, kWorkingFolder);
    // Old folders are removed before this run's own folder is created.
    c_.TempDirectoryCleanup->CleanupOldDirectories(root);
    run.runFolder = root / run.runId;
    Lumiqhost::Utils::CreatePrivateDirectory(run.runFolder);
    // Points the camera's next download at the run folder and expects a single file. This has to
    // be in place before the shutter is pressed.
    run.camera->UpdateNextImage([&](Canon::State::CameraListItem::NextImageSettings& next) {
        next.NextImagePath = run.runFolder.string();
        next.NextImageFile.clear();
        next.NextImageCnt = 0;
        next.FileCount = 0;
        next.ExpectedFileCount = 1;
        next.NextImageState = Canon::State::CameraListItem::NextImageStateType::WaitForDownload;
    });
    // Registered before the shutter is pressed, so a download that starts quickly still finds its
    // waiter.
    run.waitHandle.emplace(c_.DownloadMonitor->PrepareWaitForDownload(*run.camera, std::nullopt));
    run.Close("ok");

    // False means that the failed result is already in `early`; neither the download wait nor the
    // card clean-up makes sense then.
    if (!Capture(run, token)) {
        return;
    }
    // One window for both waits: the download must start and finish within it.
    CancellationTokenSource window = CancellationTokenSource::CreateLinkedTokenSource(token);
    // The countdown starts only after the shutter command was accepted, so busy retries do not use
    // up the window. If the download starts after 10 of the 25 seconds, 15 remain for it to
    // finish.
    window.CancelAfter(c_.Options->CaptureWaitTimeout());
    if (!WaitAndDownload(run, window.Token(), token)) {
        return;
    }
    CleanupCard(run, token);
}

bool DiagnosticsCaptureOrchestrator::Capture(Run& run, const CancellationToken& token) const {
    run.Open("capture");
    run.timeline->MarkShotStart();
    // Armed before the press, since camera events may arrive while the shutter command is still
    // running.
    c_.SignalTracker->Begin(run.timeline);
    const BusyRetryTimingResult trigger = c_.BusyRetry->InvokeWithRetryTimedAsync(
        DiagnosticsBusyRetryService::ResultOperation(
            [&] { return c_.Shutter->PressShutterWithCheckAsync(run.camera, token); }),
        kShutterAttempts, kShutterFirstDelayMs, kShutterDelayCapMs, token);
    run.timeline->MarkCommandReturned();
    // Needs the id of the open span, so it has to run before Close resets `current`.
    run.collector.RecordBusyRetries(run.current->SpanId(), trigger.Retries);
    if (trigger.Err != 0) {
        const DiagError error = Services::DiagnosticsErrorService::NormalizeEdsdkError(trigger.Err);
        run.collector.AddError(error);
        run.collector.AddFinding("capture_failed", "Capture failed: " + error.Code());
        run.status = "FAIL";
        run.Close("error", error.Code());
        // Built after Close so that the collector already holds the completed span and the error.
        run.early =
            BuildResult(run.runId, run.startedAt, run.status, run.identity, run.collector, std::nullopt);
        return false;
    }
    // If a first call of 40 ms answers busy and a second of 60 ms succeeds after the 150 ms wait,
    // this passes 40, 250 and 1.
    run.timeline->SetTriggerCommandTiming(
        DiagCaptureStageTiming(trigger.FirstCallMs, trigger.EffectiveMs, trigger.Retries));
    run.Close("ok");
    return true;
}

bool DiagnosticsCaptureOrchestrator::WaitAndDownload(Run& run, const CancellationToken& window,
                                                     const CancellationToken& token) const {
    run.Open("wait_for_capture");
    // An expired window throws out of here and out of the completion wait below;
    // CaptureAndTransferAsync turns that into the capture_timeout error.
    run.waitHandle->Started().Wait(window);
    run.timeline->MarkDownloadStart();
    run.Close("ok");

    run.Open("download");
    const auto completion = run.waitHandle->Completion().Wait(window);
    // A download that ended badly is reported here with its own code, apart from a timeout. The
    // card is left alone, because RunBody stops before CleanupCard.
    if (!completion.Success) {
        const std::string code = completion.WasCancelled ? "download_cancelled" : "download_failed";
        const std::string message = std::string("Production download ") +
                                    (completion.WasCancelled ? "cancelled" : "failed") + " for " +
                                    completion.FilePath + ".";
        run.collector.AddFinding(code, message);
        run.collector.AddError(DiagError(code, message, false, false));
        run.status = "FAIL";
        run.Close("error", code);
        run.early =
            BuildResult(run.runId, run.startedAt, run.status, run.identity, run.collector, std::nullopt);
        return false;
    }
    // These fields are filled before the finalize step. If that step throws, the run ends as FAIL,
    // yet FinalResult still finds localPath and reports the transfer.
    run.fileName = completion.FilePath;
    run.bytes = completion.Bytes;
    run.transferMs = SpeedTestTexts::WholeMilliseconds(completion.Duration());
    // The file the download wrote: a camera name with folder parts is saved under its last part only.
    run.localPath = completion.LocalPath;
    run.timeline->SetDownloadTiming(DiagCaptureStageTiming(run.transferMs, run.transferMs, 0));
    run.timeline->SetDownloadCompleteTiming(DiagCaptureStageTiming(0, 0, 0));
    // This mark and MarkHostFinalizeComplete enclose the finalize step, so nothing unrelated
    // should be placed between them.
    run.timeline->MarkDownloadComplete();
    if (c_.FinalizeOnHost) {
        // Takes the caller's token and not the window's: once the file has arrived, an expiring
        // window no longer turns the shot into a timeout.
        c_.FinalizeOnHost(*run.localPath, token);
    } else {
        OpenAndCloseLocalFile(*run.localPath, token);
    }
    run.timeline->MarkHostFinalizeComplete();
    run.Close("ok");

    const auto hostFinalizeMs = run.timeline->BuildDerivedTimings().HostFinalizeMs();
    // Exactly 1200 ms raises no finding, 1201 ms does. The finding is only advice and leaves the
    // status as it was.
    if (hostFinalizeMs && *hostFinalizeMs > kHostFinalizeSlowMs) {
        run.collector.AddFinding("host_finalize_slow",
                                 "Host finalize phase is slow; check local disk load or scanning software.",
                                 [&](Lumiq::Json::JsonWriter& writer) {
                                     writer.Key("shotId");
                                     writer.String(run.timeline->ShotId());
                                     writer.Key("hostFinalizeMs");
                                     writer.Int64(*hostFinalizeMs);
                                 });
    }
    return true;
}

void DiagnosticsCaptureOrchestrator::CleanupCard(Run& run, const CancellationToken& token) const {
    run.Open("cleanup");
    run.foundItems = c_.FindFiles(run.camera, run.volume, *run.fileName, token);
    std::vector<const DirItemInfo*> candidates;
    for (const DirItemInfo& item : run.foundItems) {
        // The sign is tested first because the cast would turn a negative count into a huge
        // unsigned size: -1 becomes 2^64 - 1.
        if (run.bytes >= 0 && item.Size() == static_cast<std::uint64_t>(run.bytes)) {
            candidates.push_back(&item);
        }
    }
    // A name can occur in several folders of a card, so two files of equal name and size cannot be
    // told apart and none is deleted. The shot itself succeeded, hence WARN and not FAIL.
    if (candidates.size() != 1) {
        run.status = "WARN";
        run.collector.AddFinding("cleanup_not_found", "Captured file not found on camera for deletion.");
    } else {
        const EDSDKLib::EdsRef reference = candidates.front()->ItemReference();
        const std::uint32_t error = c_.BusyRetry->InvokeWithRetryAsync(
            DiagnosticsBusyRetryService::ResultOperation(
                [&] { return c_.Directory->DeleteItemAsync(reference, run.camera, token); }),
            kDeleteAttempts, kDeleteFirstDelayMs, kDeleteDelayCapMs, token);
        // Reached with a non-zero code when the camera refuses the deletion or is still busy after
        // the fourth attempt.
        if (error != 0) {
            run.status = "WARN";
            run.collector.AddFinding("cleanup_not_deleted", "Failed to delete captured file from camera.");
        }
    }
    // The span closes as ok even when the file stays on the card; the status and the finding carry
    // that news.
    run.Close("ok");
}

void DiagnosticsCaptureOrchestrator::FinalSteps(Run& run) const {
    // Disarmed first, before the remaining steps touch the camera's state.
    c_.SignalTracker->End();
    // Empty when preparation failed before the waiter was registered.
    if (run.waitHandle) {
        run.waitHandle->Dispose();
    }
    for (const DirItemInfo& item : run.foundItems) {
        if (item.ItemReference() == nullptr) {
            continue;
        }
        // The try block and the time limit belong to a single reference, so a release that fails
        // or hangs on its token does not keep the next ones from being released.
        try {
            const auto bound = CancellationTokenSource::CreateBounded(kCleanupTimeout);
            // The release judges the count itself (an Error log when it is not zero).
            static_cast<void>(c_.Lifecycle->ReleaseResourceAsync(item.ItemReference(), kCleanupResourceName,
                                                                 bound.Token(), true));
        } catch (...) {
            c_.Logger.Warning(std::current_exception(), "Failed to release cleanup file reference");
        }
    }
    // Clears the download fields that RunBody set, so the camera state no longer points at this
    // run's folder.
    run.camera->UpdateNextImage([](Canon::State::CameraListItem::NextImageSettings& next) {
        next.NextImagePath.clear();
        next.NextImageFile.clear();
        next.NextImageState = Canon::State::CameraListItem::NextImageStateType::Empty;
        next.NextImageCnt = 0;
        next.FileCount = 0;
        next.ExpectedFileCount = 0;
    });
    if (run.savedSaveTo) {
        try {
            // The caller's token may already be cancelled here, which would defeat the restore, so
            // a new one is used. A failure is logged but changes neither status nor result.
            const auto bound = CancellationTokenSource::CreateBounded(kCleanupTimeout);
            // A refused restore leaves the camera as the run set it; nothing more can be done here.
            static_cast<void>(c_.Session->SetSaveToAsync(run.camera, *run.savedSaveTo, bound.Token()));
        } catch (...) {
            c_.Logger.Warning(std::current_exception(), "Failed to restore SaveTo property");
        }
    }
}

std::shared_ptr<const DiagRunResult> DiagnosticsCaptureOrchestrator::FinalResult(Run& run) const {
    // An early result was complete when it was built, so nothing is recalculated.
    if (run.early) {
        return run.early;
    }
    // Mebibytes per second: 31457280 bytes in 1500 ms give 30 / 1.5 = 20.0. A transfer below one
    // millisecond is truncated to 0 ms and yields 0.0 instead of a division by zero.
    const double throughput = run.transferMs > 0 && run.bytes > 0
                                  ? static_cast<double>(run.bytes) / 1024.0 / 1024.0 /
                                        (static_cast<double>(run.transferMs) / 1000.0)
                                  : 0.0;
    const auto timings = run.timeline->BuildDerivedTimings();
    // Recorded before the trend is read for the same model. Timeouts and unexpected errors also
    // come through here, with status FAIL and whatever marks the timeline received.
    c_.LatencyTrend->RecordShot(run.identity.Model(), timings, run.status);
    auto trend = c_.LatencyTrend->GetTrend(run.identity.Model());
    std::optional<DiagCaptureTransferMetrics> transfer;
    // Without a finished download there is no path, and the result carries no transfer section.
    if (run.localPath) {
        transfer.emplace(run.fileName.value_or("unknown"), run.bytes, timings.CaptureWaitMs().value_or(0),
                         run.transferMs, throughput, run.localPath->string(),
                         run.timeline->BuildShotTimeline(run.status), std::move(trend));
    }
    return BuildResult(run.runId, run.startedAt, run.status, run.identity, run.collector,
                       std::move(transfer));
}

EdsSaveTo DiagnosticsCaptureOrchestrator::ReadSaveToAsync(
    const std::shared_ptr<Canon::State::CameraListItem>& camera, const CancellationToken& token) const {
    const auto read = c_.Session->GetSaveToAsync(camera, token);
    // Stops the run because a value that was never read could not be restored. Within a run the
    // exception is reported as internal_error.
    if (read.IsFailure()) {
        throw std::runtime_error("Failed to read SaveTo property, EDS error 0x" +
                                 SpeedTestTexts::Hex8(read.EdsError()) +
                                 ". Aborting to prevent leaving camera in unexpected state.");
    }
    return read.ResultData();
}

void DiagnosticsCaptureOrchestrator::ConfigureSaveToAsync(
    const std::shared_ptr<Canon::State::CameraListItem>& camera, const CancellationToken& token) const {
    // The order is the preference: the first accepted value ends the loop. When both are refused,
    // the run goes on with the camera's present setting instead of failing.
    for (const EdsSaveTo value : {EdsSaveTo::Both, EdsSaveTo::Camera}) {
        const auto set = c_.Session->SetSaveToAsync(camera, value, token);
        if (set.IsSuccess()) {
            return;
        }
        c_.Logger.Warning("Failed to set SaveTo={SaveTo}, EDS error 0x{Error:X8}",
                          std::string(SaveToName(value)), set.EdsError());
    }
    c_.Logger.Warning("All SaveTo configurations failed, proceeding with current camera setting");
}

std::shared_ptr<const DiagRunResult> DiagnosticsCaptureOrchestrator::BuildResult(
    const std::string& runId, std::chrono::system_clock::time_point startedAt, const std::string& status,
    const DiagnosticsCameraInfo& identity, const DiagnosticsRunCollector& collector,
    std::optional<DiagCaptureTransferMetrics> captureTransfer) const {
    // The end time is taken from the clock at this point, and the collector is read as it stands,
    // so callers close the open span first.
    return std::make_shared<const DiagRunResult>(
        "2.0", runId, startedAt, c_.Clock(), status, identity, std::nullopt,
        DiagMetrics(DiagSessionMetrics(true, collector.TotalBusyRetries()), std::move(captureTransfer)),
        collector.Findings(), collector.Recommendations(), collector.Errors(), collector.Spans(),
        collector.BuildEventsSummary(), std::nullopt);
}

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
