/*
 * Copies one file from the camera to disk through a ".part" file, which is renamed to its target
 * after the SDK steps have succeeded. DownloadImageAsync refuses folders and settles the paths;
 * DownloadFileAsync then creates the stream, attaches a progress callback if there is one, fetches
 * chunks, completes the transfer, releases the stream and moves the file. Each SDK step is a queue
 * item of its own, and they share one Transfer. Results are joined into one trace on the way. An
 * unfinished transfer is cancelled before its stream is released, and LastResortRelease covers
 * exits by exception.
 */
#include "camera/Canon/Operations/Impl/CanonDownloadOperation.hpp"

#include <fmt/format.h>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/Events/CanonEventContextRegistry.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EDSDK;
using EDSDKLib::Utils::ErrorMapping;
using Events::CanonEventContextRegistry;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using State::CameraListItem;
using State::CameraListItemExtensions;

namespace {

// The stream, progress, chunk, completion and release steps are all queued under this one name;
// the cancel step has its own.
constexpr const char* kDownloadOperationName = "DownloadFileAsync";

std::string FileNamePart(const std::string& fullPath) {
    return std::filesystem::path(fullPath).filename().string();
}

// Removes what stands under the part name (a file left by an earlier attempt, or a link someone put
// there) without following it, so that the stream never writes through a link; a directory stays, and
// the stream creation then fails on it. The reason when something stands there and could not be removed.
std::optional<std::string> RemoveLeftoverPart(const std::string& partPath) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(partPath, error);
    // A path whose status could not be read also counts as not existing here, which leaves the
    // outcome to the stream creation.
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        return std::nullopt;
    }
    // remove returns false without an error when the file has vanished since the status check.
    // That is as good as removed, so a false return alone is no failure.
    if (!std::filesystem::remove(partPath, error) && error) {
        return error.message();
    }
    return std::nullopt;
}

// The finished part file is moved only while it is the regular file the stream wrote, never a link put
// in its place.
void RequireRegularPart(const std::string& partPath) {
    // A missing part file fails this test too, and a status that cannot be read throws
    // filesystem_error. Both exceptions derive from std::exception, which MovePartToTarget
    // catches.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(partPath))) {
        throw std::runtime_error("Not a regular file: " + partPath);
    }
}

}  // namespace

// What one transfer holds across its queued steps. The steps run one at a time on the executor thread;
// the caller reads the stream and the handle between them, also after it gave up on a step that still
// runs, hence the atomics.
struct CanonDownloadOperation::Transfer {
    // Borrowed from the caller: the steps download, complete or cancel with it, and none of them
    // releases it.
    EDSDKLib::EdsRef DirItemRef = nullptr;
    std::string CameraId;
    std::string PartPath;
    // Null until CreateStreamAsync has succeeded and again once ReleaseStreamAsync has run, so a
    // non-null value means one release is still owed.
    std::atomic<EDSDKLib::EdsRef> Stream{nullptr};
    // The registry handle of the progress context, 0 when there is none. It is set on the calling
    // thread and taken back on the executor thread.
    std::atomic<std::uintptr_t> ProgressHandle{0};

    bool HoldsSomething() const {
        return Stream.load(std::memory_order_acquire) != nullptr ||
               ProgressHandle.load(std::memory_order_acquire) != 0;
    }
};

CanonDownloadOperation::CanonDownloadOperation(
    std::shared_ptr<ICanonOperationQueue> queue,
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
    const Lumiq::Log::LoggerFactory& loggerFactory)
    : queue_(std::move(queue)),
      applicationLifetime_(std::move(applicationLifetime)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

// An empty success that carries the byte count. Joined last, it turns a chain of results without
// data into the 64-bit result the download methods return.
CanonOperationResult<std::int64_t> CanonDownloadOperation::BytesResult(std::int64_t bytes) {
    return CanonOperationResult<std::int64_t>(true, "", 0, bytes);
}

CanonOperationResult<> CanonDownloadOperation::CheckIsNotFolder(const Results::DirItemInfo& info,
                                                                const std::string& cameraId) {
    if (!info.IsFolder()) {
        return CanonOperationResult<>(true, "", 0);
    }
    return CanonOperationResult<>::CreateFailed(
        "Directory item is a folder. DownloadImageAsync only supports files. CamId:" + cameraId +
            " ItemName:" + info.Name(),
        EDS_ERR_NOT_SUPPORTED);
}

// Writes [-][days.]hh:mm:ss[.fffffff], leaving out days and fraction when they are zero. For
// example, 1.5 s is 15,000,000 ticks and gives "00:00:01.5000000", while 90,061 s gives
// "1.01:01:01".
std::string CanonDownloadOperation::FormatDuration(std::chrono::nanoseconds duration) {
    // The division drops anything below 100 ns towards zero: 250 ns becomes 2 ticks, and -50 ns
    // becomes 0 and so gets no minus sign.
    const std::int64_t ticks = duration.count() / 100;  // 100 ns units
    const bool negative = ticks < 0;
    // Negating cannot overflow, because the division by 100 has already moved ticks far away from
    // the smallest 64-bit value.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-ticks) : static_cast<std::uint64_t>(ticks);
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    const std::uint64_t totalSeconds = magnitude / kTicksPerSecond;
    const std::uint64_t fraction = magnitude % kTicksPerSecond;
    const std::uint64_t days = totalSeconds / 86400;
    std::string text = negative ? "-" : "";
    if (days > 0) {
        text += fmt::format("{}.", days);
    }
    text += fmt::format("{:02}:{:02}:{:02}", (totalSeconds / 3600) % 24, (totalSeconds / 60) % 60,
                        totalSeconds % 60);
    if (fraction != 0) {
        // Padding to seven digits keeps the place value: 5 ticks must read ".0000005", not ".5".
        text += fmt::format(".{:07}", fraction);
    }
    return text;
}

void CanonDownloadOperation::LogDownloadStatistics(const std::string& cameraId, const std::string& fileName,
                                                   std::int64_t bytes, std::int32_t chunkCount,
                                                   std::chrono::nanoseconds duration) const {
    // A megabyte is 1,048,576 bytes here: 52,428,800 bytes in 2 s are logged as 50.00 MB at 25.00
    // MB/s.
    const double sizeMb = static_cast<double>(bytes) / 1048576.0;
    const double seconds = std::chrono::duration<double>(duration).count();
    // A duration of zero reports speed 0 instead of dividing by it.
    const double speed = seconds > 0 ? sizeMb / seconds : 0.0;
    logger_.Information(
        "Download complete CamId:{CamId} File:{FileName} Size:{SizeMB:F2} MB Chunks:{ChunkCount} "
        "Duration:{Duration} Speed:{SpeedMBps:F2} MB/s",
        cameraId, fileName, sizeMb, chunkCount, FormatDuration(duration), speed);
}

CanonOperationResult<std::int64_t> CanonDownloadOperation::DownloadImageAsync(
    EDSDKLib::EdsRef dirItemRef, const Results::DirItemInfo& info,
    const std::shared_ptr<CameraListItem>& camera, EDSDKLib::EdsProgressCallback progressCallback,
    const CancellationToken& monitorToken, const CancellationToken& token, std::string* targetPath) {
    const CanonOperationResult<> notFolder = CheckIsNotFolder(info, CameraListItemExtensions::GetId(*camera));
    if (notFolder.IsFailure()) {
        return notFolder.Join(BytesResult(0));
    }
    // The variant holds either a failed result or the prepared paths. Both failure and target
    // below point into it, so it has to outlive the download calls; these block, so a local is
    // enough.
    auto prepared = TryPreparePaths(info, *camera);
    if (auto* failure = std::get_if<CanonOperationResult<>>(&prepared)) {
        // Without a target path nobody will fetch the item, so the camera is told to drop the
        // transfer; the trace of that call is joined to the path failure.
        const CanonOperationResult<> cancelled = CancelDownloadAsync(dirItemRef, camera, token);
        return failure->Join(cancelled).Join(BytesResult(0));
    }
    const DownloadFileInfo& target = std::get<DownloadFileInfo>(prepared);
    // Filled in before the download starts, so the caller knows the intended path even when the
    // download then fails or throws.
    if (targetPath != nullptr) {
        *targetPath = target.FullPath;
    }
    // The caller's progress callback is used for movies alone. For other files a null callback
    // makes DownloadFileAsync skip the registration step, and no progress context is allocated.
    if (target.IsMovieDownload) {
        return DownloadFileAsync(dirItemRef, info, camera, target.FullPath, target.FullPathProgress(),
                                 progressCallback, monitorToken, token);
    }
    return DownloadFileAsync(dirItemRef, info, camera, target.FullPath, std::nullopt, nullptr, monitorToken,
                             token);
}

CanonOperationResult<> CanonDownloadOperation::CancelDownloadAsync(
    EDSDKLib::EdsRef dirItemRef, const std::shared_ptr<CameraListItem>& camera,
    const CancellationToken& token) {
    return CancelTransferAsync(dirItemRef, CameraListItemExtensions::GetId(*camera), token);
}

// Takes the camera id instead of the camera, so that the clean-up path can call it with what a
// Transfer holds.
CanonOperationResult<> CanonDownloadOperation::CancelTransferAsync(EDSDKLib::EdsRef dirItemRef,
                                                                   const std::string& cameraId,
                                                                   const CancellationToken& token) const {
    return queue_->ExecuteOperationAsync(
        [dirItemRef, cameraId, logger = logger_](CanonOperationContext<>& context) {
            context.Message += " EdsDownloadCancel()";
            const std::uint32_t error = EDSDK::EdsDownloadCancel(dirItemRef);
            if (error != 0) {
                logger.Error("EdsDownloadCancel() CamId: {CamId} Error: {Error}", cameraId,
                             ErrorMapping::ToErrorName(error));
            }
            return OperationTrace::Conclude(context, error);
        },
        token, "CancelDownloadAsync");
}

// Gives back whatever the transfer holds, in a fixed order: callback detached, its context freed,
// stream released. It can run more than once for the same transfer, since each part is marked as
// gone when it is given back; a second run finds a zero handle and a null stream and does nothing.
CanonOperationResult<> CanonDownloadOperation::ReleaseStreamAsync(const std::shared_ptr<Transfer>& transfer,
                                                                  const CancellationToken& token) const {
    return queue_->ExecuteOperationAsync(
        [transfer, logger = logger_](CanonOperationContext<>& context) {
            context.Message = "ReleaseStreamAsync()";
            const EDSDKLib::EdsRef stream = transfer->Stream.load(std::memory_order_acquire);
            // exchange reads and clears the handle in one operation, so the context is freed once
            // however many release steps are queued.
            if (const std::uintptr_t handle =
                    transfer->ProgressHandle.exchange(0, std::memory_order_acq_rel)) {
                context.Message += " EdsSetProgressCallback(null)";
                // The callback has to be detached while its context still exists, or the SDK could
                // report progress with a handle that has been freed.
                const std::uint32_t error =
                    EDSDK::EdsSetProgressCallback(stream, nullptr, kEdsProgressOption_NoReport,
                                                  CanonEventContextRegistry::ToContext(handle));
                // The context is freed even when detaching returned an error; that error goes into
                // the trace and does not fail the step.
                CanonEventContextRegistry::Instance().Free(handle);
                context.Message += error == 0 ? " OK" : " Error: " + ErrorMapping::ToErrorName(error);
            }
            if (stream == nullptr) {
                return true;
            }
            const std::uint32_t count = EDSDK::EdsRelease(stream);
            // A count other than 0 is logged but the step still succeeds: this code's one
            // reference has been given back, and a further release would not be its to make.
            if (count != 0) {
                logger.Error("EdsRelease(stream) in finally CamId:{CamId} RefCnt:{RefCnt}",
                             transfer->CameraId, count);
            }
            transfer->Stream.store(nullptr, std::memory_order_release);
            context.Message += " EdsRelease(stream) refCnt=" + std::to_string(count) + " OK";
            return true;
        },
        token, kDownloadOperationName);
}

CanonOperationResult<> CanonDownloadOperation::ReleaseBeforeDownloadFinishAsync(
    const std::shared_ptr<Transfer>& transfer, const CancellationToken& token) {
    // The release is queued whatever the cancel result says. Should the wait for the cancel throw
    // instead, the release is skipped here and left to LastResortRelease.
    const CanonOperationResult<> cancelled =
        CancelTransferAsync(transfer->DirItemRef, transfer->CameraId, token);
    return cancelled.Join(ReleaseStreamAsync(transfer, token));
}

// On every way out, exceptions included, a stream or handle still held is given back; the caller's
// token may be cancelled by then, so the release is bounded by the application's stopping only. When
// an exception leaves, a step the caller gave up on may still be running (and may yet create the
// stream): the release is then queued behind it in any case, and looks for the stream when it runs.
struct CanonDownloadOperation::LastResortRelease {
    const CanonDownloadOperation& self;
    const std::shared_ptr<Transfer>& transfer;
    // The destructor compares with this count instead of testing for any exception, so it
    // recognises one leaving this scope even if the download itself was called while another
    // exception was unwinding.
    const int exceptionsAtEntry = std::uncaught_exceptions();
    ~LastResortRelease() {
        if (!transfer->HoldsSomething() && std::uncaught_exceptions() == exceptionsAtEntry) {
            return;
        }
        // A destructor is noexcept by default, so an exception escaping from here would end the
        // process.
        try {
            self.ReleaseStreamAsync(transfer, self.applicationLifetime_->ApplicationStopping());
        } catch (...) {
            // The host is stopping (the SDK goes away with it) or the queue has closed: nothing is left
            // that could release the stream.
            self.logger_.Warning(std::current_exception(),
                                 "EdsRelease(stream) could not run after the download ended. CamId:{CamId}",
                                 transfer->CameraId);
        }
    }
};

CanonOperationResult<std::int64_t> CanonDownloadOperation::DownloadFileAsync(
    EDSDKLib::EdsRef dirItemRef, const Results::DirItemInfo& info,
    const std::shared_ptr<CameraListItem>& camera, const std::string& fullPath,
    const std::optional<std::string>& progressPath, EDSDKLib::EdsProgressCallback progressCallback,
    const CancellationToken& monitorToken, const CancellationToken& token) {
    // Shared ownership keeps the Transfer alive for a queued step that outlasts this call, for
    // instance after a cancelled wait.
    auto transfer = std::make_shared<Transfer>();
    transfer->DirItemRef = dirItemRef;
    transfer->CameraId = CameraListItemExtensions::GetId(*camera);
    // The part file stands in the target's own directory, which lets the final rename stay within
    // one directory instead of crossing file systems.
    transfer->PartPath = fullPath + ".part";
    const std::string& cameraId = transfer->CameraId;
    const std::string& partPath = transfer->PartPath;
    const auto total = static_cast<std::int64_t>(info.Size());
    // Declared after transfer because it holds a reference to that pointer and has to be destroyed
    // first.
    LastResortRelease lastResort{*this, transfer};

    CanonOperationResult<> accumulated = CreateStreamAsync(transfer, token);
    if (accumulated.IsFailure()) {
        // No stream exists at this point, so cancelling the camera's transfer is all the clean-up
        // needed.
        return accumulated.Join(CancelDownloadAsync(dirItemRef, camera, token)).Join(BytesResult(0));
    }
    logger_.Information("EdsCreateFileStream() CamId:{CamId} filename:{FileName}", cameraId, partPath);
    if (progressCallback != nullptr) {
        // A refused callback comes back as success with the error in its trace, so no failure
        // check follows.
        accumulated =
            accumulated.Join(SetProgressCallbackAsync(transfer, progressCallback, progressPath, token));
    }

    // The clock covers the chunks and the completion step, including time spent waiting in the
    // queue behind other operations. The logged speed is thus the overall rate, not that of the
    // connection alone.
    const auto started = std::chrono::steady_clock::now();
    const ChunkRun run = DownloadChunksAsync(transfer, total, monitorToken, token, accumulated);
    // The result carries the bytes of the chunks that succeeded before the failing one.
    if (run.Outcome == ChunkOutcome::Failed) {
        return accumulated.Join(ReleaseBeforeDownloadFinishAsync(transfer, token))
            .Join(BytesResult(run.Downloaded));
    }
    if (run.Outcome == ChunkOutcome::CancelledByMonitor) {
        logger_.Information("Download cancelled by monitor for camera {CameraId}, file {FileName}", cameraId,
                            FileNamePart(fullPath));
        // A cut-off file is not a download: the result fails whatever the SDK calls answered.
        return accumulated.Join(ReleaseBeforeDownloadFinishAsync(transfer, token))
            .Join(CanonOperationResult<>::CreateFailed("Download cancelled by monitor",
                                                       EDS_ERR_OPERATION_CANCELLED))
            .Join(BytesResult(run.Downloaded));
    }

    const CanonOperationResult<> completed = CompleteDownloadAsync(transfer, token);
    accumulated = accumulated.Join(completed);
    const auto duration = std::chrono::steady_clock::now() - started;
    if (completed.IsSuccess()) {
        LogDownloadStatistics(cameraId, FileNamePart(fullPath), run.Downloaded, run.ChunkCount, duration);
        // The stream is released before the rename further down, so that the SDK has let go of the
        // part file when it is moved.
        accumulated = accumulated.Join(ReleaseStreamAsync(transfer, token));
    } else {
        // The camera still holds the transfer open: cancel it, as every other early way out does.
        accumulated = accumulated.Join(ReleaseBeforeDownloadFinishAsync(transfer, token));
    }
    // Without a rename the part file stays on disk under its own name and the target is untouched;
    // the next attempt at the same path removes it in CreateStreamAsync.
    if (accumulated.IsFailure()) {
        return accumulated.Join(BytesResult(run.Downloaded));
    }
    return accumulated.Join(MovePartToTarget(cameraId, partPath, fullPath)).Join(BytesResult(run.Downloaded));
}

CanonOperationResult<> CanonDownloadOperation::CreateStreamAsync(const std::shared_ptr<Transfer>& transfer,
                                                                 const CancellationToken& token) const {
    return queue_->ExecuteOperationAsync(
        [transfer, logger = logger_](CanonOperationContext<>& context) {
            context.Message = "EdsCreateFileStream() filename:" + transfer->PartPath;
            // Done inside the queued step, directly before the stream is created, so no other
            // queued operation runs between the removal and the creation.
            if (const std::optional<std::string> reason = RemoveLeftoverPart(transfer->PartPath)) {
                logger.Error(
                    "Leftover {FileName} could not be removed before the download CamId:{CamId}: {Reason}",
                    transfer->PartPath, transfer->CameraId, *reason);
                // No SDK call has been made yet, so there is no SDK code to pass on and the
                // general internal error is reported.
                return OperationTrace::Fail(context, EDS_ERR_INTERNAL_ERROR);
            }
            EDSDKLib::EdsRef stream = nullptr;
            const std::uint32_t error = EDSDK::EdsCreateFileStream(
                transfer->PartPath, kEdsFileCreateDisposition_CreateAlways, kEdsAccess_ReadWrite, stream);
            if (error == 0) {
                // Stored from the executor thread as soon as the stream exists. If the caller has
                // already given up waiting, the release step queued behind this one still finds
                // it.
                transfer->Stream.store(stream, std::memory_order_release);
            } else {
                logger.Error("EdsCreateFileStream() CamId:{CamId} Error: {Error} filename:{FileName}",
                             transfer->CameraId, ErrorMapping::ToErrorName(error), transfer->PartPath);
            }
            return OperationTrace::Conclude(context, error);
        },
        token, kDownloadOperationName);
}

CanonOperationResult<> CanonDownloadOperation::SetProgressCallbackAsync(
    const std::shared_ptr<Transfer>& transfer, EDSDKLib::EdsProgressCallback progressCallback,
    const std::optional<std::string>& progressPath, const CancellationToken& token) const {
    // The handle is stored before the step is queued. If the wait is then cancelled, even before
    // the step has run, the release step still finds the context and frees it.
    transfer->ProgressHandle.store(
        CanonEventContextRegistry::Instance().AllocateProgressContext(progressPath.value_or(""), nullptr),
        std::memory_order_release);
    return queue_->ExecuteOperationAsync(
        [transfer, progressCallback, logger = logger_](CanonOperationContext<>& context) {
            context.Message =
                "EdsSetProgressCallback() filename:" + transfer->PartPath + " CamId: " + transfer->CameraId;
            const std::uint32_t error =
                EDSDK::EdsSetProgressCallback(transfer->Stream.load(std::memory_order_acquire),
                                              progressCallback, kEdsProgressOption_Periodically,
                                              CanonEventContextRegistry::ToContext(
                                                  transfer->ProgressHandle.load(std::memory_order_acquire)));
            if (error != 0) {
                const std::string errorName = ErrorMapping::ToErrorName(error);
                logger.Error("Setting progress callback CamId: {CamId} Error: {Error}", transfer->CameraId,
                             errorName);
                context.Message += " Error: " + errorName;  // the download goes on without progress reports
                return true;
            }
            context.Message += " OK";
            return true;
        },
        token, kDownloadOperationName);
}

// Fetches the file in order, one queue item per chunk, so other camera operations can run in
// between. With a chunk size of 10, a total of 25 would give chunks of 10, 10 and 5 and a
// ChunkCount of 3; a total of 0 makes no SDK call. Failure and monitor cancellation are reported
// through Outcome, while cancellation by the caller's token alone leaves as an exception.
CanonDownloadOperation::ChunkRun CanonDownloadOperation::DownloadChunksAsync(
    const std::shared_ptr<Transfer>& transfer, std::int64_t total, const CancellationToken& monitorToken,
    const CancellationToken& token, CanonOperationResult<>& accumulated) const {
    ChunkRun run;
    // Either token ends the wait for a chunk; the handler below asks the monitor token which case
    // it was.
    CancellationTokenSource linked = CancellationTokenSource::CreateLinkedTokenSource(token, monitorToken);
    while (run.Downloaded < total) {
        const std::int64_t chunk =
            std::min<std::int64_t>(total - run.Downloaded, static_cast<std::int64_t>(kChunkSize));
        CanonOperationResult<> step(true, "", 0);
        try {
            step = DownloadChunkAsync(transfer, run.Downloaded, chunk, total, linked.Token());
        } catch (const OperationCanceledException&) {
            // When both tokens are cancelled the monitor wins, and the caller gets a failed result
            // instead of an exception.
            if (!monitorToken.IsCancellationRequested()) {
                throw;
            }
            run.Outcome = ChunkOutcome::CancelledByMonitor;
            return run;
        }
        // Joined before the failure check, so that the trace of the failing chunk is part of the
        // final result.
        accumulated = accumulated.Join(step);
        if (step.IsFailure()) {
            run.Outcome = ChunkOutcome::Failed;
            return run;
        }
        // Advanced only after a chunk has succeeded, so Downloaded counts whole finished chunks
        // and is also where the next one starts.
        run.Downloaded += chunk;
        ++run.ChunkCount;
    }
    return run;
}

CanonOperationResult<> CanonDownloadOperation::DownloadChunkAsync(const std::shared_ptr<Transfer>& transfer,
                                                                  std::int64_t downloaded, std::int64_t chunk,
                                                                  std::int64_t total,
                                                                  const CancellationToken& token) const {
    return queue_->ExecuteOperationAsync(
        [transfer, downloaded, chunk, total, logger = logger_](CanonOperationContext<>& context) {
            // The end of the range is exclusive: 10 bytes after the first 10 are shown as "10-20".
            context.Message = "EdsDownload() chunkRange: " + std::to_string(downloaded) + "-" +
                              std::to_string(downloaded + chunk) + " of total " + std::to_string(total);
            // The call takes a size but no offset, and the SDK continues where the previous call
            // stopped. The chunks must therefore run in sequence, without skipping or repeating
            // one.
            const std::uint32_t error =
                EDSDK::EdsDownload(transfer->DirItemRef, static_cast<std::uint64_t>(chunk),
                                   transfer->Stream.load(std::memory_order_acquire));
            if (error != 0) {
                logger.Error(
                    "EdsDownload() chunkRange: {Downloaded}-{CurrentExpectedDownloaded} of total "
                    "{TotalSIze} failed "
                    "CamId: {CamId} Error: {Error}",
                    downloaded, downloaded + chunk, total, transfer->CameraId,
                    ErrorMapping::ToErrorName(error));
            }
            return OperationTrace::Conclude(context, error);
        },
        token, kDownloadOperationName);
}

CanonOperationResult<> CanonDownloadOperation::CompleteDownloadAsync(
    const std::shared_ptr<Transfer>& transfer, const CancellationToken& token) const {
    return queue_->ExecuteOperationAsync(
        [transfer, logger = logger_](CanonOperationContext<>& context) {
            context.Message += " EdsDownloadComplete()";
            // Tells the camera that the item has been received, so it may come only after the last
            // chunk; DownloadFileAsync leaves earlier when a chunk failed or was cancelled.
            const std::uint32_t error = EDSDK::EdsDownloadComplete(transfer->DirItemRef);
            if (error != 0) {
                logger.Error("EdsDownloadComplete() CamId: {CamId} Error: {Error}", transfer->CameraId,
                             ErrorMapping::ToErrorName(error));
            }
            return OperationTrace::Conclude(context, error);
        },
        token, kDownloadOperationName);
}

CanonOperationResult<> CanonDownloadOperation::MovePartToTarget(const std::string& cameraId,
                                                                const std::string& partPath,
                                                                const std::string& fullPath) const {
    // This check stands outside the try block, so it uses the form that reports errors through a
    // code and does not throw. It looks at the link itself, so a dangling link at the target also
    // triggers the warning. An existing target does not stop the move.
    if (std::error_code error; std::filesystem::exists(std::filesystem::symlink_status(fullPath, error))) {
        logger_.Warning("Download {FileNamePart} for camera {CamId} replaces the existing file {FileName}",
                        partPath, cameraId, fullPath);
    }
    try {
        RequireRegularPart(partPath);
        // One rename replaces the target atomically: a whole file or the old one, never neither.
        std::filesystem::rename(partPath, fullPath);
        logger_.Information("Rename OK CamId:{CamId} filename_part:{FileNamePart} to filename:{FileName}",
                            cameraId, partPath, fullPath);
        return CanonOperationResult<>(
            true, "Rename OK CamId:" + cameraId + " filename_part:" + partPath + " to filename:" + fullPath,
            0);
    } catch (const std::exception& failure) {
        logger_.Error(std::current_exception(),
                      "Rename Failed CamId:{CamId} filename_part:{FileNamePart} to filename:{FileName}",
                      cameraId, partPath, fullPath);
        // A failed check or rename becomes a result, so it reaches the caller joined to the trace
        // of the SDK steps like their errors do.
        return CanonOperationResult<>::FromException(failure);
    }
}

}  // namespace Lumiqhost::Canon::Operations::Impl
