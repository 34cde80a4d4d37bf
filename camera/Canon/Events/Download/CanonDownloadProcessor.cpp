/*
 * Takes announced files from the queue one at a time and downloads each through the download
 * operation. The monitor hears of the start and then of the outcome, which is what drives its
 * in-flight count and wakes its waiters. A successful download is followed by the camera's
 * scheduled clean-up, and after that the SDK reference the item owns is given back. Errors of a
 * single item are logged and the loop carries on; it ends when reading the queue throws, as it
 * does on cancellation.
 */
#include "camera/Canon/Events/Download/CanonDownloadProcessor.hpp"

#include <exception>
#include <string>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "sdk/Canon/CanonSdkWorkScope.hpp"

namespace Lumiqhost::Canon::Events::Download {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::OperationCanceledException;
using State::CameraListItemExtensions;

CanonDownloadProcessor::CanonDownloadProcessor(
    std::shared_ptr<ICanonDownloadQueue> queue,
    std::shared_ptr<Operations::ICanonDownloadOperation> downloadOperation,
    std::shared_ptr<Operations::ICanonSdkLifecycleOperation> lifecycleOperation,
    std::shared_ptr<ICanonEventHandlers> eventHandlers, std::shared_ptr<ICanonDownloadMonitor> monitor,
    const Lumiq::Log::LoggerFactory& loggerFactory)
    : queue_(std::move(queue)),
      downloadOperation_(std::move(downloadOperation)),
      lifecycleOperation_(std::move(lifecycleOperation)),
      eventHandlers_(std::move(eventHandlers)),
      monitor_(std::move(monitor)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

void CanonDownloadProcessor::ProcessDownloadsAsync(const CancellationToken& token) {
    // The SDK shutdown waits for these downloads: their SDK work (the transfer or its cancel, the
    // release) still runs then.
    const CanonSdkWorkScope cameraLayer(CanonSdkWorkScope::Kind::CameraLayer);
    for (;;) {
        // Once the token is cancelled this read ends the loop with the cancellation.
        const CanonDownloadItem item = queue_->ReadAsync(token);
        // One bad item must not end the loop. A cancellation rethrown by ProcessDownloadAsync is
        // caught here too, and it is the next read that decides whether the loop stops.
        try {
            ProcessDownloadAsync(item, token);
        } catch (...) {
            logger_.Error(std::current_exception(),
                          "Exception while processing download. CamId={CamId}, DirItemRef={DirItemRef}",
                          CameraListItemExtensions::GetId(*item.Camera()),
                          reinterpret_cast<std::uintptr_t>(item.DirItemRef()));
        }
    }
}

void CanonDownloadProcessor::ProcessDownloadAsync(const CanonDownloadItem& item,
                                                  const CancellationToken& token) {
    const State::CameraListItem& camera = *item.Camera();
    const std::string cameraFileName = item.DirItemInfo().Name();
    // Raises the monitor's in-flight count, which the completed or failed report below lowers
    // again. The same file name has to be used for both, because the monitor pairs them by it.
    monitor_->NotifyDownloadStarted(camera, cameraFileName);

    std::exception_ptr cancellation;
    try {
        std::string targetPath;
        // Two tokens go in: the item's own, through which the monitor stops downloads, and the
        // token of this processing loop. The local path comes back through the last argument and
        // is used only on success.
        const CanonOperationResult<std::int64_t> result =
            downloadOperation_->DownloadImageAsync(item.DirItemRef(), item.DirItemInfo(), item.Camera(),
                                                   eventHandlers_->MovieDownloadProgressCallback(),
                                                   item.MonitorCancellationToken(), token, &targetPath);
        const std::int64_t bytes = result.ResultData();
        if (result.IsSuccess()) {
            monitor_->NotifyDownloadCompleted(camera, cameraFileName, bytes, targetPath);
            // The clean-up comes after the completion report, so the download no longer counts as
            // in flight while it runs.
            monitor_->ExecutePostDownloadCleanupAsync(camera, token);
        } else {
            logger_.Error("DownloadImage failed. CamId={CamIndex}, ObjectRef={ObjectRef}, Message={Message}",
                          CameraListItemExtensions::GetId(camera),
                          reinterpret_cast<std::uintptr_t>(item.DirItemRef()), result.Message());
            // A transfer the monitor cut off is a cancellation, not a failure of the camera.
            monitor_->NotifyDownloadFailed(camera, cameraFileName,
                                           item.MonitorCancellationToken().IsCancellationRequested(), bytes);
        }
    } catch (const OperationCanceledException&) {
        monitor_->NotifyDownloadFailed(camera, cameraFileName, true, 0);
        // The exception is kept rather than rethrown here, so that the release step below is still
        // reached first.
        cancellation = std::current_exception();
    } catch (...) {
        logger_.Error(std::current_exception(), "Exception during download. CamId={CamId}, File={FilePath}",
                      CameraListItemExtensions::GetId(camera), cameraFileName);
        // Any other exception ends as a failed download with 0 bytes and is not passed on, so the
        // caller sees a normal return.
        monitor_->NotifyDownloadFailed(camera, cameraFileName, false, 0);
    }

    // A download cut off through its monitor token alone still has its reference released here.
    if (!token.IsCancellationRequested()) {
        ReleaseDirItemRefAsync(item, token);
    }
    if (cancellation) {
        std::rethrow_exception(cancellation);
    }
}

void CanonDownloadProcessor::ReleaseDirItemRefAsync(const CanonDownloadItem& item,
                                                    const CancellationToken& token) {
    const CanonOperationResult<std::uint32_t> released = lifecycleOperation_->ReleaseResourceAsync(
        item.DirItemRef(), "CanonDownloadItem.DirItemRef", token, false);
    // The result is the reference count left after the release: 0 is the expected end, while 1
    // means that something else still holds the item and gives a warning.
    const std::uint32_t count = released.ResultData();
    // The failure marker is tested first because it is not a count and would otherwise be reported
    // as references left over.
    if (count == kEdsRefCount_Invalid) {
        logger_.Error("EdsRelease(DirItemRef) failed. CamIndex={CamIndex}, RefCnt={RefCnt}",
                      CameraListItemExtensions::GetId(*item.Camera()), -1);
    } else if (count != 0) {
        logger_.Warning("EdsRelease(DirItemRef) returned RefCnt > 0. CamIndex={CamIndex}, RefCnt={RefCnt}",
                        CameraListItemExtensions::GetId(*item.Camera()), count);
    }
}

}  // namespace Lumiqhost::Canon::Events::Download
