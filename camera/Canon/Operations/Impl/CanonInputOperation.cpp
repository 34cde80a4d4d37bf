/*
 * Moves the live-view zoom frame and drives autofocus on a Canon camera by queuing EDSDK calls and
 * joining the results of the steps into one. Autofocus first half-presses the shutter button and,
 * when the last try fails, opens live view, focuses there and closes it again. The object keeps no
 * focus state between calls. What must be remembered lives in the camera item, whose zoom geometry
 * has to be valid before a move and is marked invalid after one. Bad arguments come back as failed
 * results before anything is queued, while exceptions pass through to the caller once the clean-up
 * has run.
 */
#include "camera/Canon/Operations/Impl/CanonInputOperation.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/json/JsonEnum.hpp"
#include "base/log/LogValueRenderer.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "edsdk/EDSDK.h"
#include "protocol/abstraction/PropertyIdType.hpp"
#include "sdk/Canon/Values/Prop/PropAfMode.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EDSDK;
using EDSDKLib::Utils::ErrorMapping;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using LumiqServerApi::Abstraction::PropertyIdType;
using LumiqServerApi::Abstraction::Enum::FocusVStr;
using LumiqServerApi::Common::PropertyValue;
using State::CameraListItem;
using State::CameraListItemExtensions;
using Values::Event::CanonEventArgs;
using Values::Event::CanonEventKind;

namespace {

// AF mode values as the camera reports and accepts them: SetFocusAsync compares the mode it read
// with the first and, on a match, writes the second for the time of the focusing.
constexpr std::int64_t kManualFocus = 3;
constexpr std::int64_t kOneShotAf = 0;
// Handed to the event waiter together with one of the two quiet periods below: one second while
// live-view autofocus runs, 300 ms after live view was opened for the fallback.
constexpr std::chrono::seconds kEventTimeout{3};
constexpr std::chrono::seconds kLvFocusQuietPeriod{1};
constexpr std::chrono::milliseconds kFallbackQuietPeriod{300};
// Names the steps are queued under. The autofocus commands of the live-view fallback keep the name
// SetLvFocusAsync even when SetFocusAsync started them.
constexpr const char* kSetLvPosition = "SetLvPositionAsync";
constexpr const char* kSetLvFocus = "SetLvFocusAsync";
constexpr const char* kSetFocus = "SetFocusAsync";

// Borrows the number rendering of the log for the text of a result message.
std::string NumberText(double value) {
    return Lumiq::Log::LogValueRenderer::Render(Lumiq::Log::LogValue::Floating(value));
}

// Takes the spelling from the JSON codec, so a refusal names the value the way it is written in
// JSON.
std::string VStrText(FocusVStr vStr) {
    std::string text;
    Lumiq::Json::JsonCodec<FocusVStr>::AppendText(text, vStr);
    return text;
}

// Both ends count as inside. A value outside must be stopped here, because the conversion to an
// integer in ScaledWithin is undefined for NaN and for numbers too large for 64 bits.
bool InUnitRange(double value) {
    return value >= 0.0 && value <= 1.0;  // false for NaN
}

// With a full size of 6000 and a frame of 1200 the room is 4800: a fraction of 0.5 gives 2400, and
// 0.333 gives 1598.4, cut to 1598. With a full size of 1000 and the same frame the room is 0, and
// so is the result.
std::int32_t ScaledWithin(double fraction, std::int32_t full, std::int32_t frame) {
    // Subtracting in 64 bits keeps two 32-bit sizes from overflowing. The lower limit of 0 keeps
    // the bounds of the clamp below in order, which std::clamp requires.
    const std::int64_t room = std::max<std::int64_t>(0, static_cast<std::int64_t>(full) - frame);
    const auto scaled = static_cast<std::int64_t>(std::trunc(fraction * static_cast<double>(room)));
    // For a fraction in [0, 1] the product already lies within the room; the clamp matters for
    // direct callers of ZoomPositionFor, which checks nothing itself.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, 0, room));
}

// Runs `cleanup` after an exception, logging what it throws: the exception already on its way stands.
template <class Cleanup>
void CleanupAfterException(const Lumiq::Log::Logger& logger, std::string_view what,
                           Cleanup&& cleanup) noexcept {
    // The function is noexcept, so a clean-up may only throw types derived from std::exception;
    // anything else would end the process.
    try {
        cleanup();
    } catch (const std::exception& exception) {
        // Inside this handler current_exception is the error of the clean-up, not the one the
        // caller is about to rethrow.
        logger.Error(std::current_exception(),
                     "{Operation}: clean-up failed after an exception. Error: {Error}", what,
                     exception.what());
    }
}

}  // namespace

// Shares ownership of the four collaborators; the logger factory is used during construction only
// and not kept.
CanonInputOperation::CanonInputOperation(std::shared_ptr<ICanonOperationQueue> queue,
                                         std::shared_ptr<ICanonLiveViewOperation> liveViewOperation,
                                         std::shared_ptr<ICanonPropertyOperation> propertyOperation,
                                         std::shared_ptr<Events::ICanonEventProcessingWaiter> eventWaiter,
                                         const Lumiq::Log::LoggerFactory& loggerFactory)
    : queue_(std::move(queue)),
      liveViewOperation_(std::move(liveViewOperation)),
      propertyOperation_(std::move(propertyOperation)),
      eventWaiter_(std::move(eventWaiter)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

// Both axes are scaled on their own. In a 6000 x 4000 coordinate system with a 1200 x 800 frame,
// (1.0, 0.5) gives (4800, 1600): the frame then ends exactly at 6000, where scaling by the full
// width would push it out of the picture.
EDSDKLib::EdsPoint CanonInputOperation::ZoomPositionFor(double vx1, double vy1,
                                                        const EDSDKLib::EdsSize& coordinateSystem,
                                                        const EDSDKLib::EdsRect& zoomRect) {
    return EDSDKLib::EdsPoint{ScaledWithin(vx1, coordinateSystem.width, zoomRect.size.width),
                              ScaledWithin(vy1, coordinateSystem.height, zoomRect.size.height)};
}

// Checks the fractions and the geometry on the calling thread and queues a single SDK step. The
// refusals carry error code 0, so a caller must test for failure and not for a non-zero code.
CanonOperationResult<> CanonInputOperation::SetLvPositionAsync(const std::shared_ptr<CameraListItem>& camera,
                                                               double vx1, double vy1,
                                                               const CancellationToken& token) {
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    if (!InUnitRange(vx1)) {
        logger_.Error(
            "SetLvPositionAsync: Invalid VX1 value {VX1} for camera {CameraId}. Must be between 0 and 1.",
            vx1, cameraId);
        return CanonOperationResult<>::CreateFailed("SetLvPositionAsync for camera " + cameraId +
                                                        " Error: VX1=" + NumberText(vx1) +
                                                        " not in range [0,1]",
                                                    0);
    }
    if (!InUnitRange(vy1)) {
        logger_.Error(
            "SetLvPositionAsync: Invalid VY1 value {VY1} for camera {CameraId}. Must be between 0 and 1.",
            vy1, cameraId);
        return CanonOperationResult<>::CreateFailed("SetLvPositionAsync for camera " + cameraId +
                                                        " Error: VY1=" + NumberText(vy1) +
                                                        " not in range [0,1]",
                                                    0);
    }
    // A copy taken at this moment: the position is computed from it before the step is queued, and
    // the step does not read the geometry again.
    const CameraListItem::EvfGeometry geometry = camera->Evf();
    // A successful move clears this flag, so two moves in a row need a live-view picture between
    // them.
    if (!geometry.EvfGeometryValid) {
        logger_.Error(
            "SetLvPositionAsync: EvfCoordinateSystem and EvfZoomRect are not valid for camera {CameraId}. "
            "You must "
            "get live view image first.",
            cameraId);
        return CanonOperationResult<>::CreateFailed("SetLvPositionAsync for camera " + cameraId +
                                                        " Error: EvfCoordinateSystem and EvfZoomRect are not "
                                                        "valid. You must get live view image first.",
                                                    0);
    }
    const EDSDKLib::EdsPoint point =
        ZoomPositionFor(vx1, vy1, geometry.EvfCoordinateSystem, geometry.EvfZoomRect);
    // The step captures by value, the shared camera pointer included, because it may still run
    // after the caller stopped waiting. It uses neither this object nor the caller's references.
    return queue_->ExecuteOperationAsync(
        [camera, cameraId, point, logger = logger_](CanonOperationContext<>& context) {
            context.Message = "EdsSetPropertyData(kEdsPropID_Evf_ZoomPosition) for camera " + cameraId;
            // The size of 8 bytes covers the two 32-bit coordinates of the point.
            const std::uint32_t error = EDSDK::EdsSetPropertyData(camera->CameraReference(),
                                                                  kEdsPropID_Evf_ZoomPosition, 0, 8, point);
            // On an SDK error the geometry stays valid, since the frame did not move, and the
            // caller can try again without a new picture.
            if (error != 0) {
                logger.Error(
                    "EdsSetPropertyData(kEdsPropID_Evf_ZoomPosition) for camera {CameraId} err:{Error}",
                    cameraId, ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            // The frame moved: the next live-view picture reads the new geometry.
            camera->UpdateEvf([](CameraListItem::EvfGeometry& evf) { evf.EvfGeometryValid = false; });
            return OperationTrace::Succeed(context);
        },
        token, kSetLvPosition);
}

// Sends autofocus ON, waits for lens events and sends OFF. The result joins only the two commands;
// what the wait returns is not looked at, so success says that the commands were accepted, not
// that the subject is sharp.
CanonOperationResult<> CanonInputOperation::SetLvFocusAsync(const std::shared_ptr<CameraListItem>& camera,
                                                            FocusVStr vStr, const CancellationToken& token) {
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    if (auto refusal = RefuseUnsupported(kSetLvFocus, vStr, cameraId)) {
        return *refusal;
    }
    logger_.Trace("SetLvFocusAsync: Starting autofocus for camera {CameraId}", cameraId);
    CanonOperationResult<> on = SendCommandAsync(
        camera, kEdsCameraCommand_DoEvfAf, kEdsCameraCommand_EvfAf_ON,
        "EdsSendCommand(kEdsCameraCommand_DoEvfAf, EvfAf_ON) for camera " + cameraId,
        "EdsSendCommand(kEdsCameraCommand_EvfAf_ON) for camera {CameraId} err:{Error}", kSetLvFocus, token);
    // An ON that failed is returned at once, with no wait and no OFF.
    if (on.IsFailure()) {
        return on;
    }
    // From here on autofocus is running, so both ways out of this block lead to an OFF: the catch
    // for exceptions, the code below it for the normal end.
    try {
        logger_.Trace(
            "SetLvFocusAsync: Autofocus command sent successfully for camera {CameraId}. Waiting for "
            "autofocus to "
            "complete...",
            cameraId);
        eventWaiter_->WaitForEventProcessingCoreAsync(
            CanonEventKind::Property,
            [](const CanonEventArgs& event) {
                // Only changes of the lens status match; other property changes that arrive in the
                // meantime are not what this wait is for.
                return event.EventCode() == kEdsPropertyEvent_PropertyChanged &&
                       event.PropertyId() == kEdsPropID_LensStatus;
            },
            kEventTimeout, kLvFocusQuietPeriod, token);
    } catch (...) {
        // The result can be dropped here: an SDK error of the OFF command is logged by the step
        // itself, and the wrapper logs a throw.
        CleanupAfterException(logger_, kSetLvFocus, [&] { EvfAfOffAsync(camera, cameraId); });
        // Rethrows the exception of the wait; one thrown by the clean-up was already handled
        // inside the wrapper.
        throw;
    }
    logger_.Trace("SetLvFocusAsync: Attempting to turn off autofocus for camera {CameraId}", cameraId);
    const CanonOperationResult<> off = EvfAfOffAsync(camera, cameraId);
    logger_.Trace(
        "SetLvFocusAsync: Autofocus OFF command sent for camera {CameraId} with result: {ResultMessage}",
        cameraId, off.Message());
    // ON comes first, so the joined result follows the order in which the commands were sent.
    return on.Join(off);
}

CanonOperationResult<> CanonInputOperation::SetFocusUsingLvAsync(
    const std::shared_ptr<CameraListItem>& camera, FocusVStr vStr, const CancellationToken& token) {
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    // SetLvFocusAsync makes the same check, but only after live view was opened; refusing here
    // leaves the camera untouched.
    if (auto refusal = RefuseUnsupported("SetFocusUsingLvAsync", vStr, cameraId)) {
        return *refusal;
    }
    // Counting from before the open, so the open's own property events are waited for; disposed on
    // every return.
    Events::CanonEventWaitHandle settled = eventWaiter_->PrepareWaitForEventProcessingCore(
        CanonEventKind::Property, nullptr, kEventTimeout, kFallbackQuietPeriod, token);
    settled.Start();
    CanonOperationResult<> open = liveViewOperation_->OpenLiveViewAsync(camera, token);
    // A live view that did not open is not closed either, so this return stands before the try
    // block.
    if (open.IsFailure()) {
        return open;
    }
    // Empty until SetLvFocusAsync returns. The dereference at the end always finds a value,
    // because the catch block rethrows.
    std::optional<CanonOperationResult<>> focus;
    try {
        settled.WaitAsync();
        focus = SetLvFocusAsync(camera, vStr, token);
    } catch (...) {
        CleanupAfterException(logger_, "SetFocusUsingLvAsync", [&] {
            // The caller's token may be the very reason for the exception, so the close gets one
            // of its own.
            const auto bound = CancellationTokenSource::CreateBounded(kCleanupBound);
            liveViewOperation_->CloseLiveViewAsync(camera, bound.Token());
        });
        throw;
    }
    // Also reached when focusing returned a failure instead of throwing, so live view is closed in
    // that case too and the failure travels on in the joined result.
    const CanonOperationResult<> close = liveViewOperation_->CloseLiveViewAsync(camera, token);
    return open.Join(*focus).Join(close);
}

// Reads the AF mode, leaves manual focus for the time of the operation, tries the half press,
// falls back to live view and puts the mode back. The restore has no influence on the returned
// result; its failures are only logged.
CanonOperationResult<> CanonInputOperation::SetFocusAsync(const std::shared_ptr<CameraListItem>& camera,
                                                          FocusVStr vStr, const CancellationToken& token) {
    const std::string cameraId = CameraListItemExtensions::GetId(*camera);
    if (auto refusal = RefuseUnsupported(kSetFocus, vStr, cameraId)) {
        return *refusal;
    }
    const PropertyIdType& afMode = PropertyIdType::Settable::AfMode();
    const auto saved = propertyOperation_->GetPropertyAsync(camera, afMode, token);
    // Not fatal: without a known mode the camera is taken as not in manual focus, so the half
    // press is tried in the current mode and nothing is restored later.
    if (saved.IsFailure()) {
        logger_.Error(
            "SetFocusAsync: Failed to get original AF mode for camera {CameraId}. Error: {ErrorMessage}",
            cameraId, saved.Message());
    }
    // The order matters: the data is read only after a success, and a missing flag counts as not
    // set. An empty ValueInt compares unequal to the constant, so it ends in false as well.
    const bool manualFocus = saved.IsSuccess() && saved.ResultData().IsValueIntSet().value_or(false) &&
                             saved.ResultData().ValueInt() == kManualFocus;
    std::optional<CanonOperationResult<>> result;
    try {
        // The switch stands inside the try block, so that an exception thrown while it is under
        // way still leads to the restore.
        if (manualFocus) {
            logger_.Debug(
                "SetFocusAsync: Camera {CameraId} is in ManualFocus AF mode. Temporarily switching to "
                "OneShot AF mode "
                "for autofocus operation.",
                cameraId);
            // The fields are ValueInt, ValueStr, IsValueIntSet and IsValueStrSet in that order: a
            // number marked as set, and no text.
            const PropertyValue oneShot(PropertyValue::Fields{kOneShotAf, std::nullopt, true, std::nullopt});
            propertyOperation_->SetPropertyAsync(camera, afMode, oneShot, token);
        }
        // Only a starting value; HalfPressAsync overwrites it with the result of its last press.
        CanonOperationResult<> press(false, "", 0);
        const CanonOperationResult<> pair = HalfPressAsync(camera, cameraId, token, press);
        // The press alone decides, not the pair: a release that failed after a good press does not
        // start the fallback.
        if (press.IsSuccess()) {
            result = pair;
        } else {
            logger_.Information(
                "SetFocusAsync: Failed to autofocus using shutter button for camera {CameraId} after {Retry} "
                "attempts. "
                "Error: {ErrorMessage}",
                cameraId, kHalfPressTries, press.Message());
            const CanonOperationResult<> fallback = SetFocusUsingLvAsync(camera, vStr, token);
            // The failed presses enter as a successful step with code 0, which keeps their trace
            // text but drops their failure and error code from the joined result.
            result =
                CanonOperationResult<>(true, pair.Message() + " Fallback to AF using LV", 0).Join(fallback);
        }
    } catch (...) {
        // The mode is restored here and again below the block, once on each way out. RestoreAfMode
        // cannot throw, so the rethrow still passes on the original exception.
        if (manualFocus) {
            RestoreAfMode(camera, cameraId, saved.ResultData());
        }
        throw;
    }
    if (manualFocus) {
        RestoreAfMode(camera, cameraId, saved.ResultData());
    }
    return *result;
}

// Presses up to kHalfPressTries times and releases after each press. `press` receives the last
// press alone, the return value that press joined with its release. When the first two tries fail
// and the third works, both describe try 3, and the earlier errors are found only in the log.
CanonOperationResult<> CanonInputOperation::HalfPressAsync(const std::shared_ptr<CameraListItem>& camera,
                                                           const std::string& cameraId,
                                                           const CancellationToken& token,
                                                           CanonOperationResult<>& press) {
    const auto buttonTrace = [&cameraId](std::string_view state, std::int32_t attempt) {
        return "EdsSendCommand(kEdsCameraCommand_PressShutterButton, " + std::string(state) +
               ") for camera " + cameraId + " Try " + std::to_string(attempt) + "/" +
               std::to_string(kHalfPressTries);
    };
    // The release follows every press, also one the caller stopped waiting for.
    const auto release = [&](std::int32_t attempt) {
        const auto bound = CancellationTokenSource::CreateBounded(kCleanupBound);
        // The empty error template keeps SendCommandAsync from logging; the loop below logs a
        // failed press itself, together with the number of the try.
        return SendCommandAsync(camera, kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF,
                                buttonTrace("ShutterButton_OFF", attempt), {}, kSetFocus, bound.Token());
    };
    CanonOperationResult<> pair(false, "", 0);
    for (std::int32_t attempt = 1; attempt <= kHalfPressTries; ++attempt) {
        try {
            press = SendCommandAsync(camera, kEdsCameraCommand_PressShutterButton,
                                     CameraCommand_ShutterButton_Halfway,
                                     buttonTrace("ShutterButton_Halfway", attempt), {}, kSetFocus, token);
        } catch (...) {
            // An exception does not prove that the button stayed up: the queued press may still
            // reach the camera, so a release is sent before leaving.
            CleanupAfterException(logger_, kSetFocus, [&] { release(attempt); });
            throw;
        }
        // The release goes out before the press is judged, also after a refused one, so that each
        // new try follows a release.
        pair = press.Join(release(attempt));
        if (press.IsSuccess()) {
            break;
        }
        // Written after the last try as well, just before the loop ends and SetFocusAsync turns to
        // live view.
        logger_.Warning("Autofocus failed for camera {CameraId} with error {Error}. Try ({Retry}/{MaxRetry})",
                        cameraId, ErrorMapping::ToErrorName(press.EdsError()), attempt, kHalfPressTries);
    }
    return pair;
}

// Called from a catch block as well as on the normal path, so it must not throw: a failed result
// and an exception both end as an Error line.
void CanonInputOperation::RestoreAfMode(const std::shared_ptr<CameraListItem>& camera,
                                        const std::string& cameraId, const PropertyValue& saved) noexcept {
    try {
        const auto bound = CancellationTokenSource::CreateBounded(kCleanupBound);
        const auto reset = propertyOperation_->SetPropertyAsync(camera, PropertyIdType::Settable::AfMode(),
                                                                saved, bound.Token());
        if (reset.IsFailure()) {
            logger_.Error(
                "SetFocusAsync: Failed to reset AF mode to original value for camera {CameraId}. Error: "
                "{ErrorMessage}",
                cameraId, reset.Message());
        } else if (logger_.IsEnabled(Lumiq::Log::LogLevel::Debug)) {
            // Both calls pass a value whose ValueInt equals kManualFocus, so the 0 is not reached
            // through them. A code without a label is logged as its number.
            const auto code = static_cast<std::uint32_t>(saved.ValueInt().value_or(0));
            const auto label = Values::Prop::PropAfMode::Values().TryGetLabel(code);
            logger_.Debug(
                "SetFocusAsync: AF mode reset to original value for camera {CameraId}. Original AF mode: "
                "{OriginalAfMode}, Reset Result: {ResetResultMessage}",
                cameraId, label ? std::string(*label) : std::to_string(code), reset.Message());
        }
    } catch (const std::exception& exception) {
        logger_.Error(
            std::current_exception(),
            "SetFocusAsync: Failed to reset AF mode to original value for camera {CameraId}. Error: "
            "{ErrorMessage}",
            cameraId, exception.what());
    }
}

CanonOperationResult<> CanonInputOperation::EvfAfOffAsync(const std::shared_ptr<CameraListItem>& camera,
                                                          const std::string& cameraId) {
    // Never left on: sent also when the caller stopped waiting.
    const auto bound = CancellationTokenSource::CreateBounded(kCleanupBound);
    // The bounded source is a local that lives until the command has returned, so its token stays
    // usable for the whole wait.
    return SendCommandAsync(camera, kEdsCameraCommand_DoEvfAf, kEdsCameraCommand_EvfAf_OFF,
                            "EdsSendCommand(kEdsCameraCommand_DoEvfAf, EvfAf_OFF) for camera " + cameraId,
                            "EdsSendCommand(kEdsCameraCommand_EvfAf_OFF) for camera {CameraId} err:{Error}",
                            kSetLvFocus, bound.Token());
}

// The one path for camera commands. The two string views are not copied: `errorTemplate` is kept
// in the queued step, which may outlive this call, so pass string literals only.
CanonOperationResult<> CanonInputOperation::SendCommandAsync(const std::shared_ptr<CameraListItem>& camera,
                                                             std::uint32_t command, std::int32_t parameter,
                                                             std::string trace,
                                                             std::string_view errorTemplate,
                                                             std::string_view operationName,
                                                             const CancellationToken& token) {
    return queue_->ExecuteOperationAsync(
        [camera, command, parameter, trace = std::move(trace), errorTemplate, logger = logger_,
         cameraId = CameraListItemExtensions::GetId(*camera)](CanonOperationContext<>& context) {
            context.Message = trace;
            const std::uint32_t error = EDSDK::EdsSendCommand(camera->CameraReference(), command, parameter);
            // An empty template means that the caller reports the error itself. Otherwise the
            // template must take the camera id first and the error name second.
            if (error != 0 && !errorTemplate.empty()) {
                logger.Error(errorTemplate, cameraId, ErrorMapping::ToErrorName(error));
            }
            // Gets the code in both cases; zero ends the step as a success.
            return OperationTrace::Conclude(context, error);
        },
        token, operationName);
}

// An empty optional means go on; a filled one is the finished failure that the caller returns as
// it is. `member` puts the name of the refusing method into both the log line and the message.
std::optional<CanonOperationResult<>> CanonInputOperation::RefuseUnsupported(
    std::string_view member, FocusVStr vStr, const std::string& cameraId) const {
    if (vStr == FocusVStr::Auto) {
        return std::nullopt;
    }
    const std::string text = VStrText(vStr);
    logger_.Error(std::string(member) +
                      ": Unsupported VStr value {VStr} for camera {CameraId}. Only 'auto' is supported.",
                  Lumiq::Log::LogValue::Enumeration(text, vStr), cameraId);
    return CanonOperationResult<>::CreateFailed(std::string(member) + " for camera " + cameraId +
                                                    " Error: VStr='" + text +
                                                    "' not supported (must be 'auto')",
                                                0);
}

}  // namespace Lumiqhost::Canon::Operations::Impl
