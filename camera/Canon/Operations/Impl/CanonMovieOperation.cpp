/*
 * Starts and stops a movie recording on a Canon camera by running EDSDK calls as queued functions,
 * one after another. Starting sets the save target to the camera, turns movie mode on if needed,
 * turns Movie Servo AF off if it is on, and then starts recording. Stopping ends the recording
 * first, then leaves movie mode and gives the save target back to the host. Each step's result is
 * joined into a running result that is checked before the next step, and a stop also reports how
 * far it came. The SDK calls made here sit inside queued functions, while the decisions between
 * them run on the caller's thread.
 */
#include "camera/Canon/Operations/Impl/CanonMovieOperation.hpp"

#include <string>
#include <utility>

#include "base/coord/Sleep.hpp"
#include "camera/Canon/Operations/EdsErrorBusyExtensions.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EDSDK;
using EDSDKLib::EdsSaveTo;
using EDSDKLib::Utils::ErrorMapping;
using Lumiq::Coord::CancellationToken;
using Results::MovieOffStep;
using Results::MovieOffStepResult;
using State::CameraListItem;
using State::CameraListItemExtensions;

namespace {

// The one FixedMovie value for which a stop sends the switch-off command.
constexpr std::uint32_t kMovieModeOn = 1;

// Dereferences the pointer, so the camera must not be null.
std::string IdOf(const std::shared_ptr<CameraListItem>& camera) {
    return CameraListItemExtensions::GetId(*camera);
}

// Lets a result that carries data be passed to Join as a plain one. Use the returned reference
// only within the same expression: if the conversion makes a temporary, it is gone at the end of
// that statement.
const CanonOperationResult<>& Plain(const CanonOperationResult<>& result) {
    return result;
}

}  // namespace

// The logger factory is used only during construction and its reference is not kept. The pause
// matters only to the retries of DisableMovieModeAsync.
CanonMovieOperation::CanonMovieOperation(std::shared_ptr<ICanonOperationQueue> queue,
                                         std::shared_ptr<ICanonSessionOperation> session,
                                         const Lumiq::Log::LoggerFactory& loggers,
                                         std::chrono::milliseconds selectOffBusyPause)
    : queue_(std::move(queue)),
      session_(std::move(session)),
      logger_(loggers.CreateLogger(kSourceContext)),
      selectOffBusyPause_(selectOffBusyPause) {}

CanonOperationResult<> CanonMovieOperation::MovieOnAsync(const std::shared_ptr<CameraListItem>& camera,
                                                         const CancellationToken& token) {
    // The save target comes first, so that it already points to the camera when recording starts;
    // if this fails, movie mode is not touched.
    CanonOperationResult<> result = session_->SetSaveToAsync(camera, EdsSaveTo::Camera, token);
    if (result.IsFailure()) {
        return result;
    }
    const CanonOperationResult<std::uint32_t> fixedMovie = GetFixedMovieAsync(camera, token, "MovieOnAsync");
    result = result.Join(Plain(fixedMovie));
    if (result.IsFailure()) {
        return result;
    }
    // Local copies let the queued functions capture by value. They then depend neither on this
    // object nor on this stack frame, and the captured camera pointer keeps the item alive for
    // them.
    const Lumiq::Log::Logger logger = logger_;
    const std::string id = IdOf(camera);
    // Only 0 leads to the switch-on command; with any other value the camera is taken to be in
    // movie mode already. The data is read only after the failure check above.
    if (fixedMovie.ResultData() == 0) {
        result = result.Join(queue_->ExecuteOperationAsync(
            [camera, logger, id](CanonOperationContext<>& context) {
                context.Message = "EdsSendCommand(kEdsCameraCommand_MovieSelectSwON) for camera " + id;
                const std::uint32_t error =
                    EDSDK::EdsSendCommand(camera->CameraReference(), kEdsCameraCommand_MovieSelectSwON, 0);
                if (error != 0) {
                    logger.Error("Failed to enable movie mode for camera {CameraId}. Error: {Error}", id,
                                 ErrorMapping::ToErrorName(error));
                }
                return OperationTrace::Conclude(context, error);
            },
            token, "MovieOnAsync"));
        if (result.IsFailure()) {
            return result;
        }
    }
    const CanonOperationResult<bool> servo = queue_->ExecuteOperationAsync<bool>(
        [camera, logger, id](CanonOperationContext<bool>& context) {
            context.Message = "EdsGetPropertyData(kEdsPropID_MovieServoAf) for camera " + id;
            std::uint32_t value = 0;
            const std::uint32_t error =
                EDSDK::EdsGetPropertyData(camera->CameraReference(), kEdsPropID_MovieServoAf, 0, value);
            if (error != 0) {
                logger.Error("Failed to get Movie Servo AF property for camera {CameraId}. Error: {Error}",
                             id, ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            // Any nonzero value counts as enabled: a read of 1 gives true and adds " Value: 1
            // (Enabled)" to the trace.
            context.Data = value != 0;
            context.Message +=
                " Value: " + std::to_string(value) + " (" + (value != 0 ? "Enabled" : "Disabled") + ")";
            return OperationTrace::Succeed(context);
        },
        token, "MovieOnAsync");
    result = result.Join(Plain(servo));
    if (result.IsFailure()) {
        return result;
    }
    if (servo.ResultData()) {
        result = result.Join(queue_->ExecuteOperationAsync(
            [camera, logger, id](CanonOperationContext<>& context) {
                context.Message = "EdsSetPropertyData(kEdsPropID_MovieServoAf, 0) for camera " + id;
                const std::uint32_t error =
                    EDSDK::EdsSetPropertyData(camera->CameraReference(), kEdsPropID_MovieServoAf, 0, 4, 0U);
                if (error != 0) {
                    logger.Error("Failed to disable Movie Servo AF for camera {CameraId}. Error: {Error}", id,
                                 ErrorMapping::ToErrorName(error));
                }
                return OperationTrace::Conclude(context, error);
            },
            token, "MovieOnAsync"));
        if (result.IsFailure()) {
            return result;
        }
    }
    // Recording starts last, once the mode and the autofocus setting are settled, so a failure in
    // an earlier step means no start is sent.
    result = result.Join(SetRecordAsync(camera, kEdsRecord_Start, token, "MovieOnAsync"));
    if (result.IsSuccess()) {
        logger_.Information("Movie recording started for camera {CameraId}", id);
    }
    return result;
}

// The step in the returned value is the last one passed, not the one that failed. If setting the
// save target fails, the caller gets that error with DisableMovieMode, also when movie mode was
// already off and no command was sent. Success carries SetCapacity.
MovieOffStepResult CanonMovieOperation::MovieOffAsync(const std::shared_ptr<CameraListItem>& camera,
                                                      const CancellationToken& token) {
    CanonOperationResult<> result = SetRecordAsync(camera, kEdsRecord_Stop, token, "MovieOffAsync");
    if (result.IsFailure()) {
        return MovieOffStepResult(result, MovieOffStep::None);
    }
    const CanonOperationResult<std::uint32_t> fixedMovie = GetFixedMovieAsync(camera, token, "MovieOffAsync");
    result = result.Join(Plain(fixedMovie));
    if (result.IsFailure()) {
        return MovieOffStepResult(result, MovieOffStep::StopRecording);
    }
    if (fixedMovie.ResultData() != kMovieModeOn) {
        logger_.Information("Movie mode is already disabled for camera {CameraId}", IdOf(camera));
    } else {
        result = result.Join(DisableMovieModeAsync(camera, token));
        if (result.IsFailure()) {
            return MovieOffStepResult(result, MovieOffStep::GetMovieMode);
        }
    }
    result = result.Join(session_->SetSaveToAsync(camera, EdsSaveTo::Host, token));
    if (result.IsFailure()) {
        return MovieOffStepResult(result, MovieOffStep::DisableMovieMode);
    }
    // With the host as save target, the EDSDK expects to be told the host's capacity before the
    // camera shoots, so this follows the switch to Host.
    result = result.Join(session_->SetUnlimitedHostCapacityAsync(camera, token));
    if (result.IsFailure()) {
        return MovieOffStepResult(result, MovieOffStep::SetSaveTo);
    }
    logger_.Information("Movie recording stopped for camera {CameraId}", IdOf(camera));
    return MovieOffStepResult(result, MovieOffStep::SetCapacity);
}

// Sends the switch-off until it succeeds, fails with something other than busy, or has been tried
// kSelectOffTries times. The result of the last try is returned.
CanonOperationResult<> CanonMovieOperation::DisableMovieModeAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    const std::string id = IdOf(camera);
    int busyTries = 0;
    for (int tryCount = 0;; ++tryCount) {
        CanonOperationResult<> tried = queue_->ExecuteOperationAsync(
            [camera, id, tryCount](CanonOperationContext<>& context) {
                // The count in the trace starts at zero, so the tries read 0/100 up to 99/100.
                context.Message = "EdsSendCommand(kEdsCameraCommand_MovieSelectSwOFF) tryCount:" +
                                  std::to_string(tryCount) + "/" + std::to_string(kSelectOffTries) +
                                  " for camera " + id;
                const std::uint32_t error =
                    EDSDK::EdsSendCommand(camera->CameraReference(), kEdsCameraCommand_MovieSelectSwOFF, 0);
                // The loop below looks at the result's SDK error code to tell a busy camera from
                // other failures.
                context.EdsError = error;
                return OperationTrace::Conclude(context, error);
            },
            token, "MovieOffAsync");
        const bool busy = tried.IsFailure() && EdsErrorBusyExtensions::IsDeviceBusyError(tried.EdsError());
        busyTries += busy ? 1 : 0;
        // The last try returns without a pause. If all 100 tries are busy, the loop ends at
        // tryCount 99 after 99 pauses, about 9.9 seconds with the default 100 ms, and busyTries is
        // 100.
        if (!busy || tryCount + 1 == kSelectOffTries) {
            if (tried.IsFailure()) {
                logger_.Error(
                    "Failed to disable movie mode after {TryCount} attempts for camera {CameraId}. Error: "
                    "{Error}",
                    busyTries, id, ErrorMapping::ToErrorName(tried.EdsError()));
            }
            return tried;
        }
        // The wait is on the caller's thread, not inside the queued function, so the executor is
        // free for other operations between tries.
        Lumiq::Coord::Sleep(selectOffBusyPause_, token);
    }
}

// Shared by start and stop; the operation name passed in makes the queued step appear under the
// calling method. The raw value is returned, and each caller decides what it means.
CanonOperationResult<std::uint32_t> CanonMovieOperation::GetFixedMovieAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token,
    std::string_view operationName) {
    const Lumiq::Log::Logger logger = logger_;
    const std::string id = IdOf(camera);
    return queue_->ExecuteOperationAsync<std::uint32_t>(
        [camera, logger, id](CanonOperationContext<std::uint32_t>& context) {
            context.Message = "EdsGetPropertyData(kEdsPropID_FixedMovie) for camera " + id;
            std::uint32_t value = 0;
            const std::uint32_t error =
                EDSDK::EdsGetPropertyData(camera->CameraReference(), kEdsPropID_FixedMovie, 0, value);
            if (error != 0) {
                logger.Error("Failed to get FixedMovie property for camera {CameraId}. Error: {Error}", id,
                             ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            context.Data = value;
            context.Message += " Value: " + std::to_string(value);
            return OperationTrace::Succeed(context);
        },
        token, operationName);
}

// Writes the Record property once, for both start and stop. A busy camera is an ordinary failure
// here and is not retried; it only gets its own log text and a mark in the trace.
CanonOperationResult<> CanonMovieOperation::SetRecordAsync(const std::shared_ptr<CameraListItem>& camera,
                                                           std::uint32_t value,
                                                           const CancellationToken& token,
                                                           std::string_view operationName) {
    const Lumiq::Log::Logger logger = logger_;
    const std::string id = IdOf(camera);
    // Chooses the log wording only; any value other than kEdsRecord_Start is reported as a stop.
    const bool starting = value == kEdsRecord_Start;
    return queue_->ExecuteOperationAsync(
        [camera, logger, id, value, starting](CanonOperationContext<>& context) {
            context.Message =
                "EdsSetPropertyData(kEdsPropID_Record, " + std::to_string(value) + ") for camera " + id;
            const std::uint32_t error =
                EDSDK::EdsSetPropertyData(camera->CameraReference(), kEdsPropID_Record, 0, 4, value);
            if (error == 0) {
                return OperationTrace::Succeed(context);
            }
            const std::string name = ErrorMapping::ToErrorName(error);
            if (EdsErrorBusyExtensions::IsDeviceBusyError(error)) {
                logger.Error(
                    starting ? "Device busy when starting recording for camera {CameraId}. Error: {Error}"
                             : "Device busy when stopping recording for camera {CameraId}. Error: {Error}",
                    id, name);
                // Added before Fail so that the mark is already in the message when the step is
                // concluded.
                context.Message += " DeviceBusy";
            } else {
                logger.Error(starting ? "Failed to start recording for camera {CameraId}. Error: {Error}"
                                      : "Failed to stop recording for camera {CameraId}. Error: {Error}",
                             id, name);
            }
            return OperationTrace::Fail(context, error);
        },
        token, operationName);
}

}  // namespace Lumiqhost::Canon::Operations::Impl
