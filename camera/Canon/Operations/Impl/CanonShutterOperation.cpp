/*
 * Takes one picture by pressing and releasing the shutter button through queued SDK commands, then
 * joins the outcomes into a single result. PressShutterWithCheckAsync drives the sequence: it
 * tries up to two press variants, then either releases the button or falls back to the
 * take-picture command. A local flag records whether a release is still due, and the cancellation
 * handler reads it to decide whether to start a background release. The queued functions capture
 * copies of what they use, because a cancelled caller may be gone before they run.
 */
#include "camera/Canon/Operations/Impl/CanonShutterOperation.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/Operations/Impl/ShutterButtonCommand.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EDSDK;
using EDSDKLib::EdsShutterButton;
using EDSDKLib::Utils::ErrorMapping;
using Lumiq::Coord::CancellationToken;
using State::CameraListItem;
using State::CameraListItemExtensions;

namespace {

constexpr const char* kReleaseThreadName = "ShutterRelease";

// The press and its fallbacks' messages, a blank between each (the prefix only when there is one).
std::string PressMessage(const std::optional<std::string>& prefix, const CanonOperationResult<>& press,
                         const CanonOperationResult<>& last) {
    // With a refused first press the text has three parts: first press, second press, then release
    // or take-picture. Otherwise it has two.
    return (prefix ? *prefix + " " : std::string()) + press.Message() + " " + last.Message();
}

void WarnNotReleased(const Lumiq::Log::Logger& logger, const CameraListItem& camera,
                     const std::exception& failure) noexcept {
    logger.Warning(
        "The shutter button of camera {CameraId} could not be released after a cancelled press: {Error}",
        CameraListItemExtensions::GetId(camera), std::string(failure.what()));
}

}  // namespace

CanonShutterOperation::CanonShutterOperation(
    std::shared_ptr<ICanonOperationQueue> queue,
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
    const Lumiq::Log::LoggerFactory& loggers, Lumiq::Coord::ThreadStarter releaseThreadStarter)
    : queue_(std::move(queue)),
      applicationLifetime_(std::move(applicationLifetime)),
      logger_(loggers.CreateLogger(kSourceContext)),
      releaseThreadStarter_(std::move(releaseThreadStarter)) {}

// The returned value tells whether the picture was triggered, while success also requires the
// release to have worked.
CanonOperationResult<bool> CanonShutterOperation::PressShutterWithCheckAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    token.ThrowIfCancellationRequested();  // nothing pressed yet: nothing to release
    // Set before the press is queued, because a cancellation raised while waiting does not tell
    // whether the press has run or still will.
    bool releaseOwed = true;
    try {
        std::optional<std::string> prefix;
        CanonOperationResult<> press =
            PressShutterAsync(camera, EdsShutterButton::CameraCommand_ShutterButton_Completely_NonAF, token);
        // Only an invalid-parameter answer leads to the next variant. Another error, such as a
        // busy camera, skips both fallbacks and goes straight to the release.
        if (press.EdsError() == EDS_ERR_INVALID_PARAMETER) {
            // Kept now because the second attempt overwrites press, and the final message should
            // still show the first refusal.
            prefix = press.Message();
            press =
                PressShutterAsync(camera, EdsShutterButton::CameraCommand_ShutterButton_Completely, token);
        }
        if (press.EdsError() == EDS_ERR_INVALID_PARAMETER) {
            // Neither press variant was taken: the button is not down, and the command shoots by itself.
            releaseOwed = false;
            const CanonOperationResult<> taken = TakePictureAsync(camera, token);
            return CanonOperationResult<bool>(taken.IsSuccess(), PressMessage(prefix, press, taken),
                                              taken.EdsError(), taken.IsSuccess());
        }
        // Runs after a failed press too. If the token fires during this call, releaseOwed is still
        // true and the handler below queues another release.
        const CanonOperationResult<> released = ReleaseAsync(queue_, camera, logger_, token);
        releaseOwed = false;
        // The press error wins over the release error. A press with error 0 followed by a busy
        // release gives no success, the busy code and the value true; a busy press with a good
        // release gives the busy code and false.
        return CanonOperationResult<bool>(
            press.IsSuccess() && released.IsSuccess(), PressMessage(prefix, press, released),
            press.EdsError() != 0 ? press.EdsError() : released.EdsError(), press.IsSuccess());
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        if (releaseOwed) {
            QueueReleaseAfterCancellation(camera);
        }
        throw;
    }
}

// Static, with queue and logger passed in, so that the detached release thread can call it without
// needing this object to be alive.
CanonOperationResult<> CanonShutterOperation::ReleaseAsync(const std::shared_ptr<ICanonOperationQueue>& queue,
                                                           const std::shared_ptr<CameraListItem>& camera,
                                                           const Lumiq::Log::Logger& logger,
                                                           const CancellationToken& token) {
    return queue->ExecuteOperationAsync(
        [camera, logger](CanonOperationContext<>& context) {
            // Tested when the queued function runs, so a close that ran ahead of it in the queue
            // is seen. A release still owed is sent whatever the camera state, and an opened
            // camera gets the command even when none is owed.
            if (!camera->ShutterReleaseOwed() &&
                camera->CameraState() != CameraListItem::CameraStateType::Opened) {
                // The session close released the button; the command would only meet a closed session.
                context.Message =
                    ShutterButtonCommand::Trace(EdsShutterButton::CameraCommand_ShutterButton_OFF,
                                                CameraListItemExtensions::GetId(*camera)) +
                    " skipped: released when the session closed";
                return true;
            }
            return ShutterButtonCommand::Send(context, *camera,
                                              EdsShutterButton::CameraCommand_ShutterButton_OFF, logger);
        },
        token, "PressShutterAsync");
}

// Called while a cancellation is being handled, so a failure to start the thread is logged here
// and the caller still receives the original cancellation.
void CanonShutterOperation::QueueReleaseAfterCancellation(
    const std::shared_ptr<CameraListItem>& camera) noexcept {
    try {
        // The thread captures the queue, camera, logger and stopping token by value and never
        // this, since it may outlive the operation object.
        Lumiq::Coord::StartDetachedThread(
            releaseThreadStarter_, [queue = queue_, camera, logger = logger_,
                                    stopping = applicationLifetime_->ApplicationStopping()] {
                Lumiq::Coord::ThreadRegistry::SetCurrentThreadName(kReleaseThreadName);
                // An exception leaving a thread's function would terminate the process, so it is
                // caught and logged inside the thread.
                try {
                    ReleaseAsync(queue, camera, logger, stopping);
                } catch (const std::exception& failure) {
                    WarnNotReleased(logger, *camera, failure);
                }
            });
    } catch (const std::exception& failure) {
        WarnNotReleased(logger_, *camera, failure);  // no thread for the release
    }
}

// Sends the one button state given and queues no release of its own; pairing a press with a
// release is left to the caller.
CanonOperationResult<> CanonShutterOperation::PressShutterAsync(const std::shared_ptr<CameraListItem>& camera,
                                                                EdsShutterButton state,
                                                                const CancellationToken& token) {
    // A local copy lets the lambda capture the logger without capturing this.
    const Lumiq::Log::Logger logger = logger_;
    return queue_->ExecuteOperationAsync(
        [camera, state, logger](CanonOperationContext<>& context) {
            return ShutterButtonCommand::Send(context, *camera, state, logger);
        },
        token, "PressShutterAsync");
}

// Needs no matching release, so a cancellation here is simply rethrown by
// PressShutterWithCheckAsync, which cleared releaseOwed beforehand.
CanonOperationResult<> CanonShutterOperation::TakePictureAsync(const std::shared_ptr<CameraListItem>& camera,
                                                               const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    return queue_->ExecuteOperationAsync(
        [camera, logger](CanonOperationContext<>& context) {
            const std::string id = CameraListItemExtensions::GetId(*camera);
            // Set before the SDK call so the trace names the command and camera on both the
            // failure and the success path.
            context.Message = "EdsSendCommand(kEdsCameraCommand_TakePicture) for camera " + id;
            const std::uint32_t error =
                EDSDK::EdsSendCommand(camera->CameraReference(), kEdsCameraCommand_TakePicture, 0);
            if (error != 0) {
                logger.Error(
                    "EdsSendCommand(kEdsCameraCommand_TakePicture) for camera {CameraId} Error: {Error}", id,
                    ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            return OperationTrace::Succeed(context);
        },
        token, "PressShutterWithCheckAsync");
}

}  // namespace Lumiqhost::Canon::Operations::Impl
