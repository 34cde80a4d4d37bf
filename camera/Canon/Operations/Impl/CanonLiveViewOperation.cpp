/*
 * Opens and closes live view on a Canon camera and saves single live-view pictures to disk. SDK
 * calls run as steps on the operation queue, and the step results are joined into one accumulated
 * result that is returned at the first failure that ends the sequence. Opening and closing read a
 * property before changing it, so settings that already fit are left alone. A picture is
 * downloaded into a temporary file, its SDK references are given back, and only then does the file
 * get its final name. State that outlasts a call lives in the camera item: the picture geometry,
 * which opening marks as outdated and the next picture fills again, and the power zoom positions.
 */
#include "camera/Canon/Operations/Impl/CanonLiveViewOperation.hpp"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/ScopeExit.hpp"
#include "base/coord/Sleep.hpp"
#include "camera/Canon/Operations/EdsErrorBusyExtensions.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/Operations/Impl/PropertySizeStep.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EDSDK;
using EDSDKLib::EdsRef;
using EDSDKLib::Utils::ErrorMapping;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Log::LogLevel;
using State::CameraListItem;
using State::CameraListItemExtensions;

namespace {

constexpr std::int32_t kExpectedEvfModeSize = 4;
constexpr const char* kEvfModeName = "kEdsPropID_Evf_Mode";
constexpr const char* kOutputDeviceName = "kEdsPropID_Evf_OutputDevice";
constexpr const char* kPictureResourceName = "EdsCreateFileStream LiveViewPicture";
constexpr const char* kOpen = "OpenLiveViewAsync";
constexpr const char* kClose = "CloseLiveViewAsync";
constexpr const char* kPicture = "LiveViewPictureAsync";
constexpr const char* kDisableDepthOfField = "DisableDepthOfFieldPreviewAsync";

// Views a typed step result as a plain one, so it can start or join an accumulated result without
// its data. It returns the reference it was given, so the result has to be copied or joined while
// the argument still exists.
const CanonOperationResult<>& Untyped(const CanonOperationResult<>& result) {
    return result;
}

// The body of a release step: "ReleaseResource(" + name + ")", the new count as data.
bool ReleaseStep(CanonOperationContext<std::uint32_t>& context, EdsRef reference, std::uint32_t extraReleases,
                 const std::string& name, bool expectZero, const Lumiq::Log::Logger& logger) {
    context.Message = "ReleaseResource(" + name + ")";
    // Takes off surplus counts first, so that the count checked below is the one after the last
    // release. With extraReleases 2 the reference is released three times in all.
    for (std::uint32_t i = 0; i < extraReleases; ++i) {
        EDSDK::EdsRelease(reference);
    }
    const std::uint32_t count = EDSDK::EdsRelease(reference);
    context.Data = count;
    // Without expectZero a remaining count is a normal outcome and is handed back as data. With
    // it, anything but 0 means someone still holds the reference, and the step fails.
    if (!expectZero || count == 0) {
        return OperationTrace::Succeed(context);
    }
    logger.Error("Failed to release resource {ResourceName} RefCount: {RefCount}", name, count);
    context.Message += " RefCount: " + std::to_string(count);
    // The failure is told by the false return and the message. The error code stays 0 because a
    // leftover count is not an SDK error.
    context.EdsError = 0;
    return false;
}

// A 32-bit, rectangle or size read of a camera property (`image` null; the Error line names the camera)
// or of a live-view image property, as one queued step.
template <class T>
CanonOperationResult<T> ReadStepAsync(ICanonOperationQueue& queue, const Lumiq::Log::Logger& logger,
                                      const std::shared_ptr<CameraListItem>& camera, EdsRef image,
                                      std::uint32_t propertyId, std::string_view propertyName,
                                      std::string_view errorTemplate, std::string_view operationName,
                                      const CancellationToken& token) {
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    // The step may run after the caller has stopped waiting, so it owns what it uses: the camera
    // pointer, the id and the finished trace text. errorTemplate is captured as a view only and
    // must point at text that outlives the step, which the string literals passed here do.
    return queue.ExecuteOperationAsync<T>(
        [camera, image, propertyId, errorTemplate, logger, cameraId,
         trace = "EdsGetPropertyData(" + std::string(propertyName) + ") for camera " +
                 cameraId](CanonOperationContext<T>& context) {
            context.Message = trace;
            T value{};
            // The camera reference is looked up when the step runs, not when it is queued. An
            // image reference is a plain handle taken over from the caller; it stays usable
            // because ReleasePictureRefs queues its release behind the steps of the picture.
            const EdsRef reference = image != nullptr ? image : camera->CameraReference();
            const std::uint32_t error = EDSDK::EdsGetPropertyData(reference, propertyId, 0, value);
            if (error != 0) {
                const std::string errorName = ErrorMapping::ToErrorName(error);
                if (image == nullptr) {
                    // The two kinds of template differ in their placeholders: camera templates
                    // take the id and the error name, image templates the error name alone. A
                    // template passed with the wrong kind of reference would be filled with the
                    // wrong values.
                    logger.Error(errorTemplate, cameraId, errorName);
                } else {
                    logger.Error(errorTemplate, errorName);
                }
                return OperationTrace::Fail(context, error);
            }
            context.Data = value;
            // Rectangles and sizes have no std::to_string, so the value can be appended only in
            // the 32-bit instantiation, and there it is done for camera properties alone.
            if constexpr (std::is_same_v<T, std::uint32_t>) {
                if (image == nullptr) {
                    context.Message += " Value: " + std::to_string(value);
                }
            }
            return OperationTrace::Succeed(context);
        },
        token, operationName);
}

// A name of its own for the picture's file while it is written, beside the final one.
std::string TemporaryPathFor(const std::filesystem::path& fullPath) {
    // Process id and counter together keep names apart between processes and between pictures of
    // one process, even for the same target. For /pics/live.jpg in process 4711 the first name is
    // /pics/.live.jpg.4711-1.tmp. Staying in the target's directory lets the later rename work
    // within one file system.
    static std::atomic<std::uint64_t> counter{0};
    const std::string name = "." + fullPath.filename().string() + "." + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1) + 1) + ".tmp";
    return (fullPath.parent_path() / name).string();
}

// The error_code overload reports a failed removal instead of throwing it, so cleanup does not
// replace the outcome or exception that led to it.
void RemoveQuietly(const std::string& path) noexcept {
    std::error_code ignored;  // a file that never came into being leaves nothing to remove
    std::filesystem::remove(path, ignored);
}

}  // namespace

// The SDK references of one picture, written by its queued steps when they run and taken back by
// exchange, so each is given back exactly once, also when the caller stopped waiting while a step ran.
// `Unbalanced` counts the retains whose download step did not run (each reference holds that many
// counts too many).
struct CanonLiveViewOperation::PictureRefs {
    // Atomic because the queued steps fill the slots while the caller, who may have stopped
    // waiting, looks at them from its own thread.
    std::atomic<EdsRef> Stream{nullptr};
    std::atomic<EdsRef> Image{nullptr};
    std::atomic<std::uint32_t> Unbalanced{0};
};

// The pauses set the wait after depth of field preview was switched off and the wait between
// download attempts while the camera has no picture ready.
CanonLiveViewOperation::CanonLiveViewOperation(
    std::shared_ptr<ICanonOperationQueue> queue,
    std::shared_ptr<Diagnostics::ILiveViewActivityReporter> reporter,
    const Lumiq::Log::LoggerFactory& loggerFactory, CanonLiveViewPauses pauses)
    : queue_(std::move(queue)),
      reporter_(std::move(reporter)),
      logger_(loggerFactory.CreateLogger(kSourceContext)),
      pauses_(pauses) {}

// Works in a fixed order: check and enable EVF mode, add the PC to the output devices, then switch
// off depth of field preview. The first failure ends the sequence, and steps already done are not
// undone, so EVF mode may stay on after a failed call.
CanonOperationResult<> CanonLiveViewOperation::OpenLiveViewAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    const auto size = EvfModeSizeAsync(camera, token);
    CanonOperationResult<> acc = Untyped(size);
    if (size.IsFailure()) {
        return acc;
    }
    const auto mode =
        ReadCameraPropertyAsync(camera, kEdsPropID_Evf_Mode, kEvfModeName,
                                "Failed to get EVF mode for camera {CameraId}. Error: {Error}", kOpen, token);
    acc = acc.Join(Untyped(mode));
    if (mode.IsFailure()) {
        return acc;
    }
    // Only 0 is changed to 1; with a mode that is already nonzero the write is skipped.
    if (mode.ResultData() == 0) {
        acc = acc.Join(WriteCameraPropertyAsync(
            camera, kEdsPropID_Evf_Mode, kEvfModeName, 1,
            "Failed to enable EVF mode for camera {CameraId}. Error: {Error}", kOpen, token));
        if (acc.IsFailure()) {
            return acc;
        }
    }
    // The output device is a bit mask, so it is read first and the PC bit is added to it. Writing
    // the PC bit alone would switch off the other outputs: with a mask of 1 and a PC bit of 2, the
    // value written is 3.
    const auto device = ReadOutputDeviceAsync(camera, kOpen, token);
    acc = acc.Join(Untyped(device));
    if (device.IsFailure()) {
        return acc;
    }
    {
        // Whatever the write did, the stored geometry no longer describes what the camera shows.
        Lumiq::Coord::ScopeExit invalidate([&camera]() noexcept {
            // Runs when the block ends, also when the write throws. With the flag cleared,
            // GeometryAndZoomAsync reads rectangle and size again from the next picture.
            camera->UpdateEvf(
                [](CameraListItem::EvfGeometry& geometry) { geometry.EvfGeometryValid = false; });
        });
        acc = acc.Join(WriteCameraPropertyAsync(
            camera, kEdsPropID_Evf_OutputDevice, kOutputDeviceName,
            device.ResultData() | kEdsEvfOutputDevice_PC,
            "Failed to set EVF output device to PC for camera {CameraId}. Error: {Error}", kOpen, token,
            [reporter = reporter_, logger = logger_, camera]() {
                // Called inside the queued step right after the write succeeded, so the session is
                // reported even if the caller no longer waits for the result. The captures are
                // copies, so the callback does not depend on this object.
                reporter->SessionStarted(*camera);
                logger.Information("Live view opened for camera {CameraId}",
                                   CameraListItemExtensions::GetId(*camera));
            }));
    }
    if (acc.IsFailure()) {
        return acc;
    }
    // By now the PC output is on and the session has been reported. A failure here makes the
    // returned result a failure but does not close live view again.
    return acc.Join(DisableDepthOfFieldPreviewAsync(camera, token));
}

// Takes back what opening did, in reverse: depth of field preview off, PC bit removed from the
// output devices, EVF mode off.
CanonOperationResult<> CanonLiveViewOperation::CloseLiveViewAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    const auto device = ReadOutputDeviceAsync(camera, kClose, token);
    CanonOperationResult<> acc = Untyped(device);
    if (device.IsFailure()) {
        return acc;
    }
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    // Without the PC bit there is nothing to close. The call succeeds, leaves EVF mode as it is
    // and reports no end of session.
    if ((device.ResultData() & kEdsEvfOutputDevice_PC) == 0) {
        logger_.Information("Do nothing - remote live view has already ended for camera {CameraId}",
                            cameraId);
        return acc;
    }
    // Done while the PC output is still on. If it fails, the output device is not touched and live
    // view stays open.
    acc = acc.Join(DisableDepthOfFieldPreviewAsync(camera, token));
    if (acc.IsFailure()) {
        return acc;
    }
    // Clears only the PC bit and keeps the other outputs: a mask of 3 with a PC bit of 2 becomes
    // 1. The mask is the one read at the start of the call.
    acc = acc.Join(WriteCameraPropertyAsync(
        camera, kEdsPropID_Evf_OutputDevice, kOutputDeviceName, device.ResultData() & ~kEdsEvfOutputDevice_PC,
        "Failed to remove PC from EVF output device for camera {CameraId}. Error: {Error}", kClose, token));
    if (acc.IsFailure()) {
        return acc;
    }
    const auto size = EvfModeSizeAsync(camera, token);
    acc = acc.Join(Untyped(size));
    if (size.IsFailure()) {
        return acc;
    }
    const auto mode = ReadCameraPropertyAsync(camera, kEdsPropID_Evf_Mode, kEvfModeName,
                                              "Failed to get EVF mode for camera {CameraId}. Error: {Error}",
                                              kClose, token);
    acc = acc.Join(Untyped(mode));
    if (mode.IsFailure()) {
        return acc;
    }
    // Only the value 1, the one opening writes, is reset to 0; other modes are left alone.
    if (mode.ResultData() == 1) {
        acc = acc.Join(WriteCameraPropertyAsync(
            camera, kEdsPropID_Evf_Mode, kEvfModeName, 0,
            "Failed to disable EVF mode for camera {CameraId}. Error: {Error}", kClose, token));
    }
    // Reached whether or not the EVF mode write succeeded, because the picture output to the PC
    // has already ended. A failure of that write is still in the returned result.
    reporter_->SessionEnded(logger_, *camera);
    logger_.Information("Live view closed for camera {CameraId}", cameraId);
    return acc;
}

CanonOperationResult<> CanonLiveViewOperation::DisableDepthOfFieldPreviewAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    const auto preview = ReadCameraPropertyAsync(
        camera, kEdsPropID_Evf_DepthOfFieldPreview, "kEdsPropID_Evf_DepthOfFieldPreview",
        "Failed to get EVF depth of field preview for camera {CameraId}. Error: {Error}",
        kDisableDepthOfField, token);
    CanonOperationResult<> acc = Untyped(preview);
    // A preview that is already off needs neither the write nor the pause, so the usual case costs
    // a single read.
    if (preview.IsFailure() || preview.ResultData() == kEdsEvfDepthOfFieldPreview_OFF) {
        return acc;
    }
    acc = acc.Join(WriteCameraPropertyAsync(
        camera, kEdsPropID_Evf_DepthOfFieldPreview, "kEdsPropID_Evf_DepthOfFieldPreview",
        kEdsEvfDepthOfFieldPreview_OFF,
        "Failed to disable EVF depth of field preview for camera {CameraId}. Error: {Error}",
        kDisableDepthOfField, token));
    if (acc.IsFailure()) {
        return acc;
    }
    // Waits only after an actual write, before the caller goes on to its next property. The token
    // is passed on so the wait is tied to the caller's cancellation.
    Lumiq::Coord::Sleep(pauses_.DepthOfFieldPreviewOff, token);
    return acc;
}

CanonOperationResult<Results::PropertySizeInfo> CanonLiveViewOperation::GetPropertySizeAsync(
    const std::shared_ptr<CameraListItem>& camera, std::uint32_t propertyId, const std::string& name,
    const CancellationToken& token) {
    // The step owns copies of the name and id and shares the camera, so it does not depend on the
    // caller's arguments when it runs.
    return queue_->ExecuteOperationAsync<Results::PropertySizeInfo>(
        [camera, cameraId = CameraListItemExtensions::GetId(*camera), propertyId, name,
         logger = logger_](CanonOperationContext<Results::PropertySizeInfo>& context) {
            return PropertySizeStep::Run(context, *camera, cameraId, propertyId, name, logger);
        },
        token, "GetPropertySizeAsync");
}

// Gives back exactly one count, under the caller's token. The result data is the count that
// remains; with expectZero a nonzero count makes the result a failure.
CanonOperationResult<std::uint32_t> CanonLiveViewOperation::ReleaseResourceAsync(
    EdsRef reference, const std::string& name, const CancellationToken& token, bool expectZero) {
    return queue_->ExecuteOperationAsync<std::uint32_t>(
        [reference, name, expectZero, logger = logger_](CanonOperationContext<std::uint32_t>& context) {
            return ReleaseStep(context, reference, 0, name, expectZero, logger);
        },
        token, "ReleaseResourceAsync");
}

// Writes to a temporary name, gives the SDK references back, then renames. The order matters: the
// stream should no longer hold the file when it gets its final name, and a reader of that name
// must not meet a half-written picture.
CanonOperationResult<> CanonLiveViewOperation::LiveViewPictureAsync(
    const std::shared_ptr<CameraListItem>& camera, const std::string& directory, const std::string& fileName,
    const CancellationToken& token) {
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    for (const auto& [member, text] : {std::pair<const char*, const std::string&>{"directory", directory},
                                       std::pair<const char*, const std::string&>{"fileName", fileName}}) {
        // A std::string can hold a NUL, but a C path ends at it, so a name such as live, NUL, .jpg
        // would be taken as live and another file would be written. Such input is refused before
        // any SDK step is queued.
        if (text.find('\0') != std::string::npos) {
            logger_.Error("LiveViewPictureAsync: {Member} contains a NUL character for camera {CameraId}",
                          member, cameraId);
            return CanonOperationResult<>::CreateFailed("LiveViewPictureAsync for camera " + cameraId +
                                                            " Error: " + member + " contains a NUL character",
                                                        0);
        }
    }
    const std::filesystem::path full = std::filesystem::path(directory) / fileName;
    const std::string fullPath = full.string();
    logger_.Trace("LiveViewPicture full_path: {FullPath}", fullPath);
    const std::string writePath = TemporaryPathFor(full);
    const auto refs = std::make_shared<PictureRefs>();
    // A placeholder that is never returned: either PictureStepsAsync replaces it or its exception
    // leaves through the catch block.
    CanonOperationResult<> acc(false, "", 0);
    try {
        acc = PictureStepsAsync(camera, fullPath, writePath, refs, token);
    } catch (...) {
        // An exception can mean that a step is still running, so the release must not rely on the
        // slots as they look now. The original exception is thrown on after the cleanup.
        ReleasePictureRefs(refs, true);
        RemoveQuietly(writePath);
        throw;
    }
    ReleasePictureRefs(refs, false);
    if (acc.IsFailure()) {
        RemoveQuietly(writePath);
        return acc;
    }
    std::error_code error;
    // Replaces an existing file of that name in one step, so a reader finds either the old picture
    // or the complete new one.
    std::filesystem::rename(writePath, full, error);
    if (error) {
        RemoveQuietly(writePath);
        logger_.Error("Failed to save live view picture {FullPath}. Error: {Error}", fullPath,
                      error.message());
        // The error comes from the file system, not the SDK. The result carries
        // EDS_ERR_INTERNAL_ERROR as its code and the system's own text in the message.
        return acc.Join(CanonOperationResult<>::CreateFailed(
            "LiveViewPicture save " + fullPath + " Error: " + error.message(), EDS_ERR_INTERNAL_ERROR));
    }
    return acc;
}

// Builds on itself step by step: the image reference needs the stream, the download needs both,
// and geometry and zoom are read from the downloaded image. It releases nothing; on success,
// failure or exception the caller does that through refs.
CanonOperationResult<> CanonLiveViewOperation::PictureStepsAsync(
    const std::shared_ptr<CameraListItem>& camera, const std::string& fullPath, const std::string& writePath,
    const std::shared_ptr<PictureRefs>& refs, const CancellationToken& token) {
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    const auto stream = queue_->ExecuteOperationAsync<EdsRef>(
        [refs, writePath, fullPath, cameraId, logger = logger_](CanonOperationContext<EdsRef>& context) {
            // Messages name the final path, although the stream is opened on the temporary one.
            context.Message = "EdsCreateFileStream(" + fullPath + ") for camera " + cameraId;
            EdsRef created = nullptr;
            const std::uint32_t error = EDSDK::EdsCreateFileStream(
                writePath, kEdsFileCreateDisposition_CreateAlways, kEdsAccess_ReadWrite, created);
            if (error != 0) {
                logger.Error("Failed to create file stream for {FullPath}. Error: {Error}", fullPath,
                             ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            // Stored by the step itself, so the stream can be found and released even when the
            // caller has given up and never sees the result.
            refs->Stream.store(created);
            context.Data = created;
            return OperationTrace::Succeed(context);
        },
        token, kPicture);
    CanonOperationResult<> acc = Untyped(stream);
    if (stream.IsFailure()) {
        return acc;
    }
    acc = acc.Join(queue_->ExecuteOperationAsync(
        [refs, cameraId, logger = logger_](CanonOperationContext<>& context) {
            context.Message = "EdsSeek(0, Begin) for camera " + cameraId;
            // The slot is read when the step runs. It is filled by then, because this step is
            // queued only after the stream step has succeeded.
            const std::uint32_t error = EDSDK::EdsSeek(refs->Stream.load(), 0, kEdsSeek_Begin);
            if (error != 0) {
                logger.Error("Failed to seek stream. Error: {Error}", ErrorMapping::ToErrorName(error));
            }
            return OperationTrace::Conclude(context, error);
        },
        token, kPicture));
    if (acc.IsFailure()) {
        return acc;
    }
    const auto image = queue_->ExecuteOperationAsync<EdsRef>(
        [refs, cameraId, logger = logger_](CanonOperationContext<EdsRef>& context) {
            context.Message = "EdsCreateEvfImageRef for camera " + cameraId;
            EdsRef created = nullptr;
            const std::uint32_t error = EDSDK::EdsCreateEvfImageRef(refs->Stream.load(), created);
            if (error != 0) {
                logger.Error("Failed to create EVF image reference. Error: {Error}",
                             ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            // As with the stream, the slot rather than the step's result is what the release
            // relies on.
            refs->Image.store(created);
            context.Data = created;
            return OperationTrace::Succeed(context);
        },
        token, kPicture);
    acc = acc.Join(Untyped(image));
    if (image.IsFailure()) {
        return acc;
    }
    std::int32_t retries = 0;
    const CanonOperationResult<> download = DownloadLoopAsync(camera, refs, retries, token);
    // A failed download ends the picture before geometry or zoom is read, and the retry summary is
    // skipped as well.
    if (download.IsFailure()) {
        return acc.Join(download);
    }
    LogRetrySummary(retries, cameraId);
    acc = GeometryAndZoomAsync(camera, image.ResultData(), acc.Join(download), token);
    // Counts the frame once it is downloaded and its properties are read, which is before
    // LiveViewPictureAsync renames the file.
    if (acc.IsSuccess()) {
        reporter_->FrameCompleted(logger_, *camera, retries);
    }
    return acc;
}

// Repeats the download while the camera answers that no picture is ready. Any other error ends the
// loop at once. On return, retries holds the number of repeats, 0 when the first attempt settled
// it.
CanonOperationResult<> CanonLiveViewOperation::DownloadLoopAsync(
    const std::shared_ptr<CameraListItem>& camera, const std::shared_ptr<PictureRefs>& refs,
    std::int32_t& retries, const CancellationToken& token) {
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    for (retries = 0;; ++retries) {
        // Adds one count to stream and image for the coming download, so both stay held during the
        // SDK call. The download step takes these counts back.
        queue_->ExecuteOperationAsync(
            [refs, retries](CanonOperationContext<>& context) {
                context.Message = "EdsRetain(stream, evfImage) retry " + std::to_string(retries);
                EDSDK::EdsRetain(refs->Stream.load());
                EDSDK::EdsRetain(refs->Image.load());
                // Goes up here and down in the download step. If the caller is cancelled between
                // the two and the download never runs, it stays at 1, and ReleasePictureRefs
                // releases one count more of both references.
                refs->Unbalanced.fetch_add(1);
                return OperationTrace::Succeed(context);
            },
            token, kPicture);
        CanonOperationResult<> download = queue_->ExecuteOperationAsync(
            [refs, retries, camera, cameraId, logger = logger_](CanonOperationContext<>& context) {
                context.Message =
                    "EdsDownloadEvfImage retry " + std::to_string(retries) + " for camera " + cameraId;
                const std::uint32_t code =
                    EDSDK::EdsDownloadEvfImage(camera->CameraReference(), refs->Image.load());
                // Done before the code is looked at, so success, not ready and other errors all
                // leave the counts as they were before the retain step.
                EDSDK::EdsRelease(refs->Stream.load());
                EDSDK::EdsRelease(refs->Image.load());
                refs->Unbalanced.fetch_sub(1);
                if (code == 0) {
                    return OperationTrace::Succeed(context);
                }
                const std::string errorName = ErrorMapping::ToErrorName(code);
                if (code == EDS_ERR_OBJECT_NOTREADY) {
                    logger.Warning("Object not ready, retry {Retry}", retries);
                    context.Message += " Object not ready, retry " + std::to_string(retries);
                    // The code is passed on unchanged, because the loop below recognises a
                    // repeatable failure by it. It is logged as a warning since another attempt
                    // may follow.
                    context.EdsError = code;
                    return false;
                }
                // Busy differs from other errors in its log text only; it is not repeated here.
                if (EdsErrorBusyExtensions::IsDeviceBusyError(code)) {
                    logger.Error("EdsDownloadEvfImage Device is busy Error: {ErrorName}", errorName);
                } else {
                    logger.Error("EdsDownloadEvfImage failed. Error: {Error}", errorName);
                }
                return OperationTrace::Fail(context, code);
            },
            token, kPicture);
        // Allows kMaxRetryCount attempts in total. If that were 5, retries would run from 0 to 4,
        // and the fifth failure would be returned at once, without a pause that no attempt
        // follows.
        if (download.IsSuccess() || download.EdsError() != EDS_ERR_OBJECT_NOTREADY ||
            retries >= kMaxRetryCount - 1) {
            return download;
        }
        Lumiq::Coord::Sleep(pauses_.NotReadyRetry, token);
    }
}

// Takes the result so far by value and returns it with its own reads joined on. The reads use the
// image just downloaded, so they describe this picture.
CanonOperationResult<> CanonLiveViewOperation::GeometryAndZoomAsync(
    const std::shared_ptr<CameraListItem>& camera, EdsRef image, CanonOperationResult<> acc,
    const CancellationToken& token) {
    // Rectangle and size are read only while the stored ones are marked invalid, so later pictures
    // skip both steps until something such as opening live view clears the flag.
    if (!camera->Evf().EvfGeometryValid) {
        const auto rect = ReadStepAsync<EDSDKLib::EdsRect>(
            *queue_, logger_, camera, image, kEdsPropID_Evf_ZoomRect, "kEdsPropID_Evf_ZoomRect",
            "Failed to get EVF ZoomRect. Error: {Error}", kPicture, token);
        acc = acc.Join(Untyped(rect));
        if (rect.IsFailure()) {
            return acc;
        }
        const auto size = ReadStepAsync<EDSDKLib::EdsSize>(
            *queue_, logger_, camera, image, kEdsPropID_Evf_CoordinateSystem,
            "kEdsPropID_Evf_CoordinateSystem", "Failed to get EVF CoordinateSystem. Error: {Error}", kPicture,
            token);
        acc = acc.Join(Untyped(size));
        if (size.IsFailure()) {
            return acc;
        }
        // Rectangle, size and validity change together: a zoom-frame move sees all of one picture or none.
        camera->UpdateEvf([&](CameraListItem::EvfGeometry& geometry) {
            geometry.EvfZoomRect = rect.ResultData();
            geometry.EvfCoordinateSystem = size.ResultData();
            geometry.EvfGeometryValid = true;
        });
    }
    // Without a power zoom the picture is complete here, and the result so far is returned
    // unchanged.
    if ((camera->PowerZoom().Info() & State::PowerZoomState::kPresentBit) == 0) {
        return acc;
    }
    auto& position = camera->PowerZoom().Position();
    // Reads one position, joins the outcome to acc and stores the value only on success, so a
    // failed read keeps the earlier position. The property arrives as unsigned and is stored as
    // signed: 0xFFFFFFFF becomes -1.
    const auto readZoom = [&](std::uint32_t propertyId, std::string_view name, std::string_view errorTemplate,
                              void (State::PowerZoomPosition::*store)(std::int32_t) noexcept) {
        const auto read = ReadStepAsync<std::uint32_t>(*queue_, logger_, camera, image, propertyId, name,
                                                       errorTemplate, kPicture, token);
        acc = acc.Join(Untyped(read));
        if (read.IsSuccess()) {
            (position.*store)(static_cast<std::int32_t>(read.ResultData()));
        }
        return read.IsSuccess();
    };
    // 0 stands for not read yet, so a nonzero limit is read once and then kept. A camera whose
    // lowest position really is 0 is asked again with each picture.
    if (position.Min() == 0 &&
        !readZoom(kEdsPropID_Evf_PowerZoom_MinPosition, "kEdsPropID_Evf_PowerZoom_MinPosition",
                  "Failed to get EVF PowerZoom MinPosition. Error: {Error}",
                  &State::PowerZoomPosition::SetMin)) {
        return acc;
    }
    if (position.Max() == 0 &&
        !readZoom(kEdsPropID_Evf_PowerZoom_MaxPosition, "kEdsPropID_Evf_PowerZoom_MaxPosition",
                  "Failed to get EVF PowerZoom MaxPosition. Error: {Error}",
                  &State::PowerZoomPosition::SetMax)) {
        return acc;
    }
    // The current position can change between pictures, so it is read without a check of the
    // stored one. The return value is not needed, as a failure is already joined to acc.
    readZoom(kEdsPropID_Evf_PowerZoom_CurPosition, "kEdsPropID_Evf_PowerZoom_CurPosition",
             "Failed to get EVF PowerZoom CurPosition. Error: {Error}", &State::PowerZoomPosition::SetCur);
    return acc;
}

void CanonLiveViewOperation::ReleasePictureRefs(const std::shared_ptr<PictureRefs>& refs,
                                                bool afterException) noexcept {
    // The image first: it holds a count of the stream. Each with a fresh bound, so a cancelled caller's
    // picture is still given back. After an exception a step the caller gave up on may still be running
    // and fill a slot: the release is queued behind it and looks when it runs.
    for (std::atomic<EdsRef>* slot : {&refs->Image, &refs->Stream}) {
        // After a normal return no step is left that could fill the slot, so an empty one needs no
        // release step.
        if (!afterException && slot->load() == nullptr) {
            continue;
        }
        try {
            const auto bound = CancellationTokenSource::CreateBounded(kCleanupBound);
            // slot points into the object held by refs, so capturing refs keeps it valid until the
            // step has run.
            queue_->ExecuteOperationAsync<std::uint32_t>(
                [refs, slot, logger = logger_](CanonOperationContext<std::uint32_t>& context) {
                    // The exchange empties the slot as it takes the reference, so a second release
                    // finds null and does nothing.
                    const EdsRef reference = slot->exchange(nullptr);
                    if (reference == nullptr) {
                        context.Message =
                            "ReleaseResource(" + std::string(kPictureResourceName) + ") nothing held";
                        context.Data = 0;
                        return true;
                    }
                    // The surplus is read when the step runs, after earlier steps have settled it,
                    // and it applies to both references because the retain step raises both. A
                    // count left above 0 is logged by ReleaseStep but does not change the
                    // picture's result.
                    return ReleaseStep(context, reference, refs->Unbalanced.load(), kPictureResourceName,
                                       true, logger);
                },
                bound.Token(), "ReleaseResourceAsync");
        } catch (const std::exception& exception) {
            // The picture's own outcome (or exception) stands; the reference stays with the SDK.
            logger_.Error(std::current_exception(),
                          "Failed to release resource {ResourceName}. Error: {Error}", kPictureResourceName,
                          exception.what());
        }
    }
}

// Up to three repeats are passed over in silence. Above that the level follows the share of the
// limit: if kMaxRetryCount were 10, 4 and 5 repeats would log as information, 6 to 8 as warnings
// and 9 as an error.
void CanonLiveViewOperation::LogRetrySummary(std::int32_t retries, const std::string& cameraId) const {
    if (retries <= 3) {
        return;
    }
    const double share = static_cast<double>(retries) / kMaxRetryCount;
    const LogLevel level = share > 0.8   ? LogLevel::Error
                           : share > 0.5 ? LogLevel::Warning
                                         : LogLevel::Information;
    if (logger_.IsEnabled(level)) {
        logger_.Log(level, "EdsDownloadEvfImage retries: {RetryCount}/{MaxRetryCount} for camera {CameraId}",
                    retries, kMaxRetryCount, cameraId);
    }
}

// The null image makes ReadStepAsync address the camera itself, so errorTemplate must have
// placeholders for the camera id and the error name, in that order.
CanonOperationResult<std::uint32_t> CanonLiveViewOperation::ReadCameraPropertyAsync(
    const std::shared_ptr<CameraListItem>& camera, std::uint32_t propertyId, std::string_view propertyName,
    std::string_view errorTemplate, std::string_view operationName, const CancellationToken& token) {
    return ReadStepAsync<std::uint32_t>(*queue_, logger_, camera, nullptr, propertyId, propertyName,
                                        errorTemplate, operationName, token);
}

// Writes one 32-bit value as a queued step. onSuccess is optional and runs inside the step, only
// after the SDK has accepted the value, so it should be short and must own what it uses.
CanonOperationResult<> CanonLiveViewOperation::WriteCameraPropertyAsync(
    const std::shared_ptr<CameraListItem>& camera, std::uint32_t propertyId, std::string_view propertyName,
    std::uint32_t value, std::string_view errorTemplate, std::string_view operationName,
    const CancellationToken& token, std::function<void()> onSuccess) {
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    return queue_->ExecuteOperationAsync(
        [camera, cameraId, propertyId, value, errorTemplate, onSuccess = std::move(onSuccess),
         logger = logger_,
         trace = "EdsSetPropertyData(" + std::string(propertyName) + ", " + std::to_string(value) +
                 ") for camera " + cameraId](CanonOperationContext<>& context) {
            context.Message = trace;
            const std::uint32_t error =
                EDSDK::EdsSetPropertyData(camera->CameraReference(), propertyId, 0, 4, value);
            if (error != 0) {
                logger.Error(errorTemplate, cameraId, ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            // The outcome is recorded before the callback runs, so the step's message and state
            // are complete by then.
            OperationTrace::Succeed(context);
            if (onSuccess) {
                onSuccess();
            }
            return true;
        },
        token, operationName);
}

// Shared by opening and closing, which both need the current mask to change the PC bit alone;
// operationName tells the queue which of them asked.
CanonOperationResult<std::uint32_t> CanonLiveViewOperation::ReadOutputDeviceAsync(
    const std::shared_ptr<CameraListItem>& camera, std::string_view operationName,
    const CancellationToken& token) {
    return ReadCameraPropertyAsync(camera, kEdsPropID_Evf_OutputDevice, kOutputDeviceName,
                                   "Failed to get EVF output device for camera {CameraId}. Error: {Error}",
                                   operationName, token);
}

CanonOperationResult<Results::PropertySizeInfo> CanonLiveViewOperation::EvfModeSizeAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    auto size = GetPropertySizeAsync(camera, kEdsPropID_Evf_Mode, kEvfModeName, token);
    // A size other than 4 is logged but still returned as a success, so opening and closing go on
    // and treat the mode as a 32-bit value. Only a failed size read stops them.
    if (size.IsSuccess() && size.ResultData().Size != kExpectedEvfModeSize) {
        logger_.Error(
            "Unexpected EVF mode property size for camera {CameraIdentification}. Expected: {expectedSize} "
            "bytes, "
            "Actual: {actualSize} bytes.",
            CameraListItemExtensions::GetId(*camera), kExpectedEvfModeSize, size.ResultData().Size);
    }
    return size;
}

}  // namespace Lumiqhost::Canon::Operations::Impl
