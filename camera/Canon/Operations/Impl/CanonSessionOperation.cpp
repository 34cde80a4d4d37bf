/*
 * Brings a Canon camera to an open session that is ready for remote use, and takes it down again.
 * An open registers event handlers, enables the hidden properties, opens the session, lets the
 * opening events settle, then directs images to the host, reports host capacity and reads the body
 * id. SDK calls made here run as callbacks on the operation queue, which hands back a finished
 * result, so the steps can be checked and chained in turn. The camera state recorded inside those
 * callbacks tells the failure paths whether a session has to be closed. Event contexts are tracked
 * under a mutex until Dispose frees them.
 */
#include "camera/Canon/Operations/Impl/CanonSessionOperation.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/Sleep.hpp"
#include "camera/Canon/Events/CanonEventContextRegistry.hpp"
#include "camera/Canon/Events/CanonEventHandlerContext.hpp"
#include "camera/Canon/ICanonEventHandlers.hpp"
#include "camera/Canon/Operations/EdsErrorBusyExtensions.hpp"
#include "camera/Canon/Operations/EdsdkCapacityHelper.hpp"
#include "camera/Canon/Operations/Impl/EdsDataTypeNames.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/Operations/Impl/SdkCommandReadiness.hpp"
#include "camera/Canon/Operations/Impl/ShutterButtonCommand.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "edsdk/EDSDK.h"
#include "protocol/common/PropertyValue.hpp"
#include "sdk/Canon/Values/Prop/EdsPropertyDescExtensions.hpp"
#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

using EDSDKLib::EDSDK;
using EDSDKLib::EdsSaveTo;
using EDSDKLib::Utils::ErrorMapping;
using Events::CanonEventContextRegistry;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Results::PropertySizeInfo;
using State::CameraListItem;
using State::CameraListItemExtensions;
using CameraState = State::CameraListItem::CameraStateType;

namespace {

// Serves both as the value to look for in the camera's list, which holds signed numbers, and as
// the value written, for which it is cast to unsigned.
constexpr std::int32_t kAutoPowerOffDisabled = 0;
// Time allowed for closing a camera after a cancelled open, when the caller's own token can no
// longer be used.
constexpr auto kCleanupBound = std::chrono::seconds(5);
constexpr const char* kBodyIdName = "kEdsPropID_BodyIDEx";

std::string IdOf(const std::shared_ptr<CameraListItem>& camera) {
    return CameraListItemExtensions::GetId(*camera);
}

// The SDK carries a registry handle in its context pointer, not the address of an object, so the
// pointer must be resolved through the registry and not dereferenced.
void* ContextOf(std::uintptr_t handle) {
    return CanonEventContextRegistry::ToContext(handle);
}

// One queued SDK call: `trace` then the usual suffix; `onError` logs a failure.
template <class Call, class OnError>
CanonOperationResult<> QueueCall(ICanonOperationQueue& queue, std::string trace, Call call, OnError onError,
                                 const CancellationToken& token, std::string_view operationName) {
    // The trace, the call and the error handler are moved into the callback, so they must own what
    // they use or capture it by value. The callback is mutable so that a call object with a
    // non-const call operator works too.
    return queue.ExecuteOperationAsync(
        [trace = std::move(trace), call = std::move(call),
         onError = std::move(onError)](CanonOperationContext<>& context) mutable {
            context.Message = trace;
            const std::uint32_t error = call();
            // onError only logs. The error still goes to Conclude, which decides the outcome that
            // the caller sees.
            if (error != 0) {
                onError(error);
            }
            return OperationTrace::Conclude(context, error);
        },
        token, operationName);
}

}  // namespace

// stopCameraDaemon is supplied from outside and is run between attempts to open a session. It gets
// a logger of its own, so that its lines appear under the helper's source context and not under
// this class's.
CanonSessionOperation::CanonSessionOperation(
    std::shared_ptr<ICanonOperationQueue> queue,
    std::shared_ptr<Events::ICanonEventProcessingWaiter> eventWaiter,
    std::shared_ptr<ICanonInternalPropertyOperation> internalProperties,
    std::shared_ptr<const IEdsdkRunState> runState, const Lumiq::Log::LoggerFactory& loggers,
    HiddenPropertyAccessCodes accessCodes, CanonSessionPauses pauses, StopCameraDaemon stopCameraDaemon)
    : queue_(std::move(queue)),
      eventWaiter_(std::move(eventWaiter)),
      internalProperties_(std::move(internalProperties)),
      runState_(std::move(runState)),
      daemonLogger_(loggers.CreateLogger("EDSDKLib.Utils.PtpCameraDaemonHelper")),
      logger_(loggers.CreateLogger(kSourceContext)),
      accessCodes_(accessCodes),
      pauses_(pauses),
      stopCameraDaemon_(std::move(stopCameraDaemon)) {}

// Frees the event contexts if no one has called Dispose before; after an explicit call the list is
// empty and this does nothing.
CanonSessionOperation::~CanonSessionOperation() {
    Dispose();
}

// ---- open -------------------------------------------------------------------------------------------

CanonOperationResult<> CanonSessionOperation::OpenCameraAsync(
    const std::shared_ptr<ICanonEventHandlers>& handlers, const std::shared_ptr<CameraListItem>& camera,
    const CancellationToken& token) {
    // Handlers are registered before the session exists, so that events raised while it opens
    // already have somewhere to go.
    CanonOperationResult<> result = SetCameraEventHandlerAsync(handlers, camera, token);
    if (result.IsFailure()) {
        return ReturnFinalResultOnFailureAsync(result, camera, token);
    }
    result = result.Join(EnableCameraPropertiesAsync(camera, token));
    if (result.IsFailure()) {
        return ReturnFinalResultOnFailureAsync(result, camera, token);
    }
    // Armed before the session opens so that none of its opening events is missed; the handle removes
    // the wait on every way out of this function.
    Events::CanonEventWaitHandle settled = eventWaiter_->PrepareWaitForEventProcessingCore(
        Values::Event::CanonEventKind::All, nullptr, pauses_.SettleLimit, pauses_.SettleQuiet, token);
    // Last exit before a session can exist. A cancellation up to this point leaves nothing to
    // close, so it stays outside the try block.
    token.ThrowIfCancellationRequested();
    try {
        // Kept apart from result because the open may fail; the join carries the outcome of the
        // earlier steps along.
        CanonOperationResult<> opened = result.Join(OpenSessionWithRetryAsync(camera, token));
        if (opened.IsFailure()) {
            return ReturnFinalResultOnFailureAsync(opened, camera, token);
        }
        // Holds back the next commands until the burst of opening events has died down, within the
        // limit given when the wait was armed. Nothing is read from the wait, so the open goes on
        // whichever events came.
        settled.WaitAsync();
        return OpenAfterSessionQueuedAsync(std::move(opened), camera, token);
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // A cancelled caller cannot tell whether the queued open still went through, so the camera
        // is checked and closed here. The helper is noexcept, which lets the original cancellation
        // be rethrown.
        CloseAfterCancelledOpen(camera);
        throw;
    }
}

CanonOperationResult<> CanonSessionOperation::OpenAfterSessionQueuedAsync(
    CanonOperationResult<> result, const std::shared_ptr<CameraListItem>& camera,
    const CancellationToken& token) {
    // The remaining steps run in order and stop at the first failure that counts. From here on the
    // camera is recorded as open, so each such exit goes through ReturnFinalResultOnFailureAsync,
    // which closes the session again.
    result = result.Join(SetSaveToHostWithRetryAsync(camera, token));
    if (result.IsFailure()) {
        return ReturnFinalResultOnFailureAsync(result, camera, token);
    }
    // Best effort: it returns nothing, and a camera that keeps its auto power-off timer still
    // opens.
    TryDisableAutoPowerOffAsync(camera, token);
    result = result.Join(SetUnlimitedHostCapacityAsync(camera, token));
    if (result.IsFailure()) {
        return ReturnFinalResultOnFailureAsync(result, camera, token);
    }
    // The size query comes before the read so that its outcome and the data type are in the log if
    // the body id turns out to be unreadable. A failed query ends the open.
    const CanonOperationResult<PropertySizeInfo> size =
        GetPropertySizeAsync(camera, kEdsPropID_BodyIDEx, kBodyIdName, token);
    result = result.Join(static_cast<const CanonOperationResult<>&>(size));
    if (result.IsFailure()) {
        return ReturnFinalResultOnFailureAsync(result, camera, token);
    }
    const std::string dataTypeName = EdsDataTypeNames::ToName(size.ResultData().DataType);
    logger_.Debug("Property size for kEdsPropID_BodyIDEx: {Size}, DataType: {DataType}",
                  size.ResultData().Size, dataTypeName);
    // Another type is only worth a warning; the read below is tried all the same.
    if (size.ResultData().DataType != EDSDKLib::EdsDataType::String) {
        logger_.Warning(" Expected data type for kEdsPropID_BodyIDEx is String, but got {DataType}.",
                        dataTypeName);
    }
    const CanonOperationResult<std::string> bodyId = ReadBodyIdentificationAsync(camera, token);
    result = result.Join(static_cast<const CanonOperationResult<>&>(bodyId));
    if (result.IsFailure()) {
        return ReturnFinalResultOnFailureAsync(result, camera, token);
    }
    // Reached only when the steps that count have succeeded, so a failed open leaves the
    // identification as it was.
    camera->SetCameraBodyIdentification(bodyId.ResultData());
    return result;
}

CanonOperationResult<> CanonSessionOperation::ReturnFinalResultOnFailureAsync(
    const CanonOperationResult<>& result, const std::shared_ptr<CameraListItem>& camera,
    const CancellationToken& token) {
    // The recorded state decides, not the step that failed: a failure before EdsOpenSession
    // succeeded has no session to close and is returned unchanged.
    if (camera->CameraState() != CameraState::Opened) {
        return result;
    }
    // The close result is joined to the failure, so the caller still sees a failed open even when
    // the close went well.
    return result.Join(CloseCameraAsync(camera, token));
}

void CanonSessionOperation::CloseAfterCancelledOpen(const std::shared_ptr<CameraListItem>& camera) noexcept {
    try {
        // One token covers both the empty operation and the close, so the two share the five
        // seconds.
        CancellationTokenSource bound = CancellationTokenSource::CreateBounded(kCleanupBound);
        // Runs after the queued session open (the queue keeps order), so the camera's state is final.
        queue_->ExecuteOperationAsync([](CanonOperationContext<>&) { return true; }, bound.Token(),
                                      "OpenCameraAsync");
        // If the queued open was dropped or failed, the state is not Opened and there is nothing
        // to undo.
        if (camera->CameraState() == CameraState::Opened) {
            CloseCameraAsync(camera, bound.Token());
        }
    } catch (const std::exception& failure) {
        logger_.Warning("Camera {CameraId} could not be closed after its open was cancelled: {Error}",
                        IdOf(camera), std::string(failure.what()));
    }
}

CanonOperationResult<> CanonSessionOperation::OpenSessionWithRetryAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    // Has no end condition because the return inside the loop ends it: on success, on the last
    // attempt, or on an error that waiting cannot be expected to cure. The last failure is
    // therefore returned without a further delay.
    for (int attempt = 1;; ++attempt) {
        // Callbacks get a copy of the logger, so that they do not depend on this object.
        const Lumiq::Log::Logger logger = logger_;
        CanonOperationResult<> result = queue_->ExecuteOperationAsync(
            [camera, logger](CanonOperationContext<>& context) {
                context.Message = "EdsOpenSession " + IdOf(camera);
                const std::uint32_t error = EDSDK::EdsOpenSession(camera->CameraReference());
                if (error != 0) {
                    logger.Error("Failed to open camera {CameraId} Error: {Error}", IdOf(camera),
                                 ErrorMapping::ToErrorName(error));
                    return OperationTrace::Fail(context, error);
                }
                // Recorded whatever became of the caller: a session that is open must be known, so that
                // it is closed again.
                camera->SetCameraState(CameraState::Opened);
                return OperationTrace::Succeed(context);
            },
            token, "OpenSessionWithRetryAsync");
        if (result.IsSuccess() || attempt == kOpenAttempts || !IsTransientOpenError(result.EdsError())) {
            return result;
        }
        logger_.Warning(
            "Camera {CameraId} could not be opened ({Error}). Attempt {Attempt} of {MaxAttempts}. Retrying "
            "after "
            "delay...",
            IdOf(camera), ErrorMapping::ToErrorName(result.EdsError()), attempt, kOpenAttempts);
        // A busy or session-not-open answer means the device was found but something may be
        // holding it, so the daemon is stopped before the next try. For a device that was not
        // found, only waiting can help.
        if (result.EdsError() != EDS_ERR_DEVICE_NOT_FOUND) {
            stopCameraDaemon_(daemonLogger_);
        }
        // Takes the caller's token, so a cancellation can end the pause; the exception then passes
        // through the clean-up in OpenCameraAsync.
        Lumiq::Coord::Sleep(pauses_.OpenRetry, token);
    }
}

// Decides what OpenSessionWithRetryAsync tries again. Any other error code is handed to the caller
// after the first attempt.
bool CanonSessionOperation::IsTransientOpenError(std::uint32_t error) noexcept {
    return error == EDS_ERR_DEVICE_NOT_FOUND || error == EDS_ERR_SESSION_NOT_OPEN ||
           EdsErrorBusyExtensions::IsDeviceBusyError(error);
}

CanonOperationResult<> CanonSessionOperation::SetSaveToHostWithRetryAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    for (int attempt = 1;; ++attempt) {
        CanonOperationResult<> result = SetSaveToAsync(camera, EdsSaveTo::Host, token);
        // Only a busy camera is worth another try. A failure of another kind goes back at once,
        // and OpenAfterSessionQueuedAsync then closes the session.
        if (result.IsSuccess() || !EdsErrorBusyExtensions::IsDeviceBusyError(result.EdsError())) {
            return result;
        }
        logger_.Warning(
            "Camera {CameraId} is busy when setting SaveToHost property. Attempt {Attempt} of {MaxAttempts}. "
            "Retrying after delay...",
            IdOf(camera), attempt, kSaveToAttempts);
        Lumiq::Coord::Sleep(pauses_.SaveToBusyRetry, token);
        if (attempt == kSaveToAttempts) {
            return result;
        }
    }
}

CanonOperationResult<std::string> CanonSessionOperation::ReadBodyIdentificationAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    return queue_->ExecuteOperationAsync<std::string>(
        [camera, logger](CanonOperationContext<std::string>& context) {
            context.Message = "EdsGetPropertyData kEdsPropID_BodyIDEx";
            std::string text;
            const std::uint32_t error =
                EDSDK::EdsGetPropertyData(camera->CameraReference(), kEdsPropID_BodyIDEx, 0, text);
            if (error != 0) {
                logger.Error("Failed to get property data for kEdsPropID_BodyIDEx Error: {Error}",
                             ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            logger.Debug("Body ID: {BodyId}", text);
            // Data is filled on success only, so callers must check the result before they use it.
            context.Data = std::move(text);
            return OperationTrace::Succeed(context);
        },
        token, "OpenCameraAsync");
}

// ---- handlers and contexts --------------------------------------------------------------------------

CanonOperationResult<> CanonSessionOperation::SetCameraEventHandlerAsync(
    const std::shared_ptr<ICanonEventHandlers>& handlers, const std::shared_ptr<CameraListItem>& camera,
    const CancellationToken& token) {
    std::uintptr_t handle = 0;
    // A handle left from an earlier registration is used again, so the camera does not end up with
    // two live contexts.
    if (const std::optional<std::uintptr_t> current = camera->EventContextHandle()) {
        logger_.Warning(
            "Camera event handler is already set for camera {CameraId}. Re-registering the handlers with the "
            "live "
            "context.",
            IdOf(camera));
        handle = *current;
    } else {
        // The context is in the registry and its handle on the camera before the SDK is given
        // either, since an event may arrive as soon as a handler is registered.
        handle = AllocateCameraEventContext(handlers, camera);
        camera->ExchangeEventContextHandle(handle);
    }
    // The traces and error texts are matched by position: property, object, then camera state, the
    // order in which SetHandlersAsync makes its calls.
    const HandlerTexts texts{
        {"EdsSetPropertyEventHandler()", "EdsSetObjectEventHandler()", "EdsSetCameraStateEventHandler()"},
        {"Failed to set property event handler for camera {CameraId} Error: {Error}",
         "Failed to set object event handler for camera {CameraId} Error: {Error}",
         "Failed to set camera state event handler for camera {CameraId} Error: {Error}"}};
    return SetHandlersAsync(camera, handle, handlers->PropertyEventHandler(), handlers->ObjectEventHandler(),
                            handlers->CameraStateEventHandler(), texts, token, "SetCameraEventHandlerAsync");
}

CanonOperationResult<> CanonSessionOperation::ClearCameraEventHandlersAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    // A camera without a context gives 0 here, and the clear still goes ahead: the null handlers
    // matter, not the context passed with them.
    const std::uintptr_t handle = camera->EventContextHandle().value_or(0);
    const std::string id = IdOf(camera);
    const HandlerTexts texts{
        {"EdsSetPropertyEventHandler Clear " + id, "EdsSetObjectEventHandler Clear " + id,
         "EdsSetCameraStateEventHandler Clear " + id},
        {"Failed to clear property event handler for camera {CameraId}. Error: {Error}",
         "Failed to clear object event handler for camera {CameraId}. Error: {Error}",
         "Failed to clear state event handler for camera {CameraId}. Error: {Error}"}};
    // Null handlers make the SDK drop its callbacks.
    CanonOperationResult<> cleared = SetHandlersAsync(camera, handle, nullptr, nullptr, nullptr, texts, token,
                                                      "ClearCameraEventHandlersAsync");
    // Comes after the SDK has been told to let go, and also when one of those calls failed, so
    // late events meet a retired context.
    RetireCameraEventContext(camera);
    return cleared;
}

CanonOperationResult<> CanonSessionOperation::SetHandlersAsync(
    const std::shared_ptr<CameraListItem>& camera, std::uintptr_t handle,
    EDSDKLib::EdsPropertyEventHandler property, EDSDKLib::EdsObjectEventHandler object,
    EDSDKLib::EdsStateEventHandler state, const HandlerTexts& texts, const CancellationToken& token,
    std::string_view operationName) {
    const Lumiq::Log::Logger logger = logger_;
    const std::string id = IdOf(camera);
    // Builds one error handler for each message. Each holds its own logger, id and text, because
    // it is moved into a queued operation.
    auto onError = [logger, id](const std::string& messageTemplate) {
        return [logger, id, messageTemplate](std::uint32_t error) {
            logger.Error(messageTemplate, id, ErrorMapping::ToErrorName(error));
        };
    };
    void* const context = ContextOf(handle);
    // Always all three, whatever the first ones answered; each reads the camera's reference when it runs,
    // as a clear may have released it meanwhile.
    const CanonOperationResult<> first = QueueCall(
        *queue_, texts.Traces[0],
        [=] {
            return EDSDK::EdsSetPropertyEventHandler(camera->CameraReference(), kEdsPropertyEvent_All,
                                                     property, context);
        },
        onError(texts.Errors[0]), token, operationName);
    const CanonOperationResult<> second = QueueCall(
        *queue_, texts.Traces[1],
        [=] {
            return EDSDK::EdsSetObjectEventHandler(camera->CameraReference(), kEdsObjectEvent_All, object,
                                                   context);
        },
        onError(texts.Errors[1]), token, operationName);
    const CanonOperationResult<> third = QueueCall(
        *queue_, texts.Traces[2],
        [=] {
            return EDSDK::EdsSetCameraStateEventHandler(camera->CameraReference(), kEdsStateEvent_All, state,
                                                        context);
        },
        onError(texts.Errors[2]), token, operationName);
    // Joined in call order, so a failure among the three fails the whole registration while the
    // later traces are kept.
    return first.Join(second).Join(third);
}

std::uintptr_t CanonSessionOperation::AllocateCameraEventContext(
    const std::shared_ptr<ICanonEventHandlers>& handlers, const std::shared_ptr<CameraListItem>& camera) {
    // The lock keeps the registration and the entry in contexts_ together, so a Dispose on another
    // thread sees either both or neither.
    std::lock_guard lock(mutex_);
    auto context = std::make_shared<Events::CanonEventHandlerContext>(
        camera, static_cast<std::uint32_t>(camera->CameraId()));
    const std::uintptr_t handle =
        CanonEventContextRegistry::Instance().AllocateCameraContext(context, handlers);
    // This list is what Dispose works from; a handle missing from it would not be freed by this
    // class.
    contexts_.push_back(handle);
    return handle;
}

void CanonSessionOperation::RetireCameraEventContext(const std::shared_ptr<CameraListItem>& camera) noexcept {
    // The handle is taken off the camera first, so a second call finds none and returns.
    const std::optional<std::uintptr_t> handle = camera->ExchangeEventContextHandle(std::nullopt);
    if (!handle) {
        return;
    }
    // Only retired, not freed: the SDK may still hold the handle, and it has to go on resolving
    // until Dispose removes it from the registry.
    if (const auto entry = CanonEventContextRegistry::Instance().Resolve(*handle); entry && entry->Context) {
        entry->Context->Retire();
    }
}

void CanonSessionOperation::Dispose() noexcept {
    std::lock_guard lock(mutex_);
    for (const std::uintptr_t handle : contexts_) {
        if (const auto entry = CanonEventContextRegistry::Instance().Resolve(handle);
            entry && entry->Context) {
            // Retired before it is freed, so code that already holds the context sees that it is
            // finished. Retiring one that a clear has already retired is part of the normal path,
            // as the list also keeps those handles.
            entry->Context->Retire();
        }
        CanonEventContextRegistry::Instance().Free(handle);
    }
    // Makes a repeated Dispose harmless, which the destructor relies on.
    contexts_.clear();
}

// ---- close ------------------------------------------------------------------------------------------

CanonOperationResult<> CanonSessionOperation::CloseCameraAsync(const std::shared_ptr<CameraListItem>& camera,
                                                               const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    CanonOperationResult<> closed = queue_->ExecuteOperationAsync(
        [camera, logger](CanonOperationContext<>& context) {
            // Asked inside the callback, so it reflects takes that ran on the queue before this
            // close.
            if (camera->ShutterReleaseOwed()) {
                // A take between its press and its release: the button goes up before the session ends.
                if (ShutterButtonCommand::Send(context, *camera,
                                               EDSDKLib::EdsShutterButton::CameraCommand_ShutterButton_OFF,
                                               logger)) {
                    logger.Information("Released the shutter button of camera {CameraId} before closing it",
                                       IdOf(camera));
                }
                // The release has written its own trace into this context, so the text of the
                // close is appended to it. With no release owed the message starts with
                // EdsCloseSession.
                context.Message += " ";
                context.EdsError = 0;  // the close's own outcome is the result
            }
            context.Message += "EdsCloseSession " + IdOf(camera);
            // Sent whether or not the button release worked; a failed release does not keep the
            // session open.
            const std::uint32_t error = EDSDK::EdsCloseSession(camera->CameraReference());
            if (error != 0) {
                logger.Error("Failed to close camera {CameraId} Error: {Error}", IdOf(camera),
                             ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            // Set only when the SDK has confirmed the close. After a failure the state stays as it
            // was, so the camera still counts as open.
            camera->SetCameraState(CameraState::Closed);
            return OperationTrace::Succeed(context);
        },
        token, "CloseCameraAsync");
    // Handlers go after the session, so events raised by the close can still be delivered, and
    // they go even if the close failed. The clear logs its own errors; the returned result speaks
    // for the close alone.
    ClearCameraEventHandlersAsync(camera, token);
    return closed;
}

// Runs a bare open and close with no handlers, retries or property set-up. Failures are logged at
// debug level and nothing is returned, so callers cannot tell from here whether it worked.
void CanonSessionOperation::OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<CameraListItem>& camera,
                                                               const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    const CanonOperationResult<> opened = queue_->ExecuteOperationAsync(
        [camera, logger](CanonOperationContext<>& context) {
            context.Message = "EdsOpenSession (cleanup) " + IdOf(camera);
            const std::uint32_t error = EDSDK::EdsOpenSession(camera->CameraReference());
            if (error != 0) {
                logger.Debug(
                    "Open session (cleanup) for {CameraId} failed: {Error} \xE2\x80\x94 may be expected",
                    IdOf(camera), ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            // Recorded between the two operations, so that if the close does not run or fails, the
            // camera is still known to be open.
            camera->SetCameraState(CameraState::Opened);
            return OperationTrace::Succeed(context);
        },
        token, "OpenAndImmediatelyCloseCameraAsync");
    // Without a session there is nothing to close, and the reason is already in the log.
    if (opened.IsFailure()) {
        return;
    }
    queue_->ExecuteOperationAsync(
        [camera, logger](CanonOperationContext<>& context) {
            context.Message = "EdsCloseSession (cleanup) " + IdOf(camera);
            const std::uint32_t error = EDSDK::EdsCloseSession(camera->CameraReference());
            if (error != 0) {
                logger.Debug("Close session (cleanup) for {CameraId} failed: {Error}", IdOf(camera),
                             ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            camera->SetCameraState(CameraState::Closed);
            return OperationTrace::Succeed(context);
        },
        token, "OpenAndImmediatelyCloseCameraAsync");
}

// ---- properties -------------------------------------------------------------------------------------

CanonOperationResult<> CanonSessionOperation::EnableCameraPropertiesAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    // Empty until the first property has been tried, as there is no neutral result to start from.
    std::optional<CanonOperationResult<>> result;
    for (std::size_t i = 0; i < kHiddenProperties.size(); ++i) {
        // Property and access code are paired by index, so both arrays must keep the same order
        // and length. The loop ends at the first refusal, and later properties are then not
        // attempted.
        const CanonOperationResult<> enabled =
            EnablePropertyAsync(camera, kHiddenProperties[i], accessCodes_[i], token);
        result = result ? result->Join(enabled) : enabled;
        if (enabled.IsFailure()) {
            break;
        }
    }
    // Relies on kHiddenProperties having at least one entry; with none, the optional would still
    // be empty here.
    return *result;
}

CanonOperationResult<> CanonSessionOperation::EnablePropertyAsync(
    const std::shared_ptr<CameraListItem>& camera, std::uint32_t propertyId, std::uint32_t accessCode,
    const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    const std::string name = Values::Prop::EdsPropertyIdHelper::PropertyIdToString(propertyId);
    const std::string id = IdOf(camera);
    // The access code goes to the SDK only: no trace or log line carries it.
    return QueueCall(
        *queue_, "EdsSetPropertyData(" + name + ") propId: 0x01000000",
        [camera, propertyId, accessCode] {
            // The property being written is kEdsPropID_HiddenPropertyEnable. The id of the
            // property to unlock travels as the four-byte value, and its access code as the
            // parameter.
            return EDSDK::EdsSetPropertyData(camera->CameraReference(), kEdsPropID_HiddenPropertyEnable,
                                             static_cast<std::int32_t>(accessCode), 4, propertyId);
        },
        [logger, name, id](std::uint32_t error) {
            logger.Error("Failed to enable {PropertyName} property for camera {CameraId} Error: {Error}",
                         name, id, ErrorMapping::ToErrorName(error));
        },
        token, "EnablePropertyAsync");
}

void CanonSessionOperation::TryDisableAutoPowerOffAsync(const std::shared_ptr<CameraListItem>& camera,
                                                        const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    const std::string id = IdOf(camera);
    // The camera's list of allowed values is read first, because not every model offers the value
    // that switches the timer off.
    const CanonOperationResult<std::vector<std::int32_t>> described =
        queue_->ExecuteOperationAsync<std::vector<std::int32_t>>(
            [camera, logger, id](CanonOperationContext<std::vector<std::int32_t>>& context) {
                context.Message = "EdsGetPropertyDesc(kEdsPropID_AutoPowerOffSetting) for camera " + id;
                EDSDKLib::EdsPropertyDesc description;
                const std::uint32_t error = EDSDK::EdsGetPropertyDesc(
                    camera->CameraReference(), kEdsPropID_AutoPowerOffSetting, description);
                if (error != 0) {
                    logger.Error(
                        "Failed to get property description for AutoPowerOffSetting on camera {CameraId}. "
                        "Error: {Error}",
                        id, ErrorMapping::ToErrorName(error));
                    return OperationTrace::Fail(context, error);
                }
                context.Data = Values::Prop::EdsPropertyDescExtensions::ToList(description);
                return OperationTrace::Succeed(context);
            },
            token, "TryDisableAutoPowerOffAsync");
    if (described.IsFailure()) {
        return;
    }
    const std::vector<std::int32_t>& values = described.ResultData();
    // With a list of 1, 3 and 0 the write goes ahead; with 1 and 3 the warning names "1, 3" and
    // the camera is left alone. An empty list ends here too.
    if (std::find(values.begin(), values.end(), kAutoPowerOffDisabled) == values.end()) {
        logger_.Warning(
            "AutoPowerOffSetting property does not contain value {DisableValue} (Auto power-off Disable) for "
            "camera "
            "{CameraId}. Available values: {Values}",
            kAutoPowerOffDisabled, id, fmt::format("{}", fmt::join(values, ", ")));
        return;
    }
    const CanonOperationResult<> written = QueueCall(
        *queue_, "EdsSetPropertyData(kEdsPropID_AutoPowerOffSetting, 0) for camera " + id,
        [camera] {
            // The 0 is the parameter index and the 4 is the size in bytes of the value that
            // follows.
            return EDSDK::EdsSetPropertyData(camera->CameraReference(), kEdsPropID_AutoPowerOffSetting, 0, 4,
                                             static_cast<std::uint32_t>(kAutoPowerOffDisabled));
        },
        [logger](std::uint32_t error) {
            logger.Error("Failed to set auto power off setting: {Error}", error);
        },
        token, "TryDisableAutoPowerOffAsync");
    if (written.IsSuccess()) {
        logger_.Information("Auto power-off disabled for camera {CameraId}", id);
    }
}

CanonOperationResult<PropertySizeInfo> CanonSessionOperation::GetPropertySizeAsync(
    const std::shared_ptr<CameraListItem>& camera, std::uint32_t propertyId, const std::string& name,
    const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    return queue_->ExecuteOperationAsync<PropertySizeInfo>(
        [camera, propertyId, name, logger](CanonOperationContext<PropertySizeInfo>& context) {
            const std::string id = IdOf(camera);
            PropertySizeInfo info;
            // The type and size are written straight into info, which reaches the result only if
            // the call succeeds.
            const std::uint32_t error =
                EDSDK::EdsGetPropertySize(camera->CameraReference(), propertyId, 0, info.DataType, info.Size);
            if (error != 0) {
                context.Message = "Camera: " + id + " EdsGetPropertySize($" + name + ")";
                logger.Error(
                    "Failed to get property size for {PropertyId} on camera {Camera}. Error: {Error}", name,
                    id, ErrorMapping::ToErrorName(error));
                return OperationTrace::Fail(context, error);
            }
            // Built after the call because it reports what the call found: a size of 32 adds "
            // dataSize:32". The failure branch has a text of its own for the same reason.
            context.Message = "EdsGetPropertySize for " + name + " on camera " + id +
                              " dataSize:" + std::to_string(info.Size) +
                              " dataType:" + EdsDataTypeNames::ToName(info.DataType);
            context.Data = info;
            // Returns success directly, without OperationTrace, so the message stays exactly as
            // built above.
            return true;
        },
        token, "GetPropertySizeAsync");
}

// ---- session services -------------------------------------------------------------------------------

CanonOperationResult<EdsSaveTo> CanonSessionOperation::GetSaveToAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    const auto read =
        internalProperties_->GetPropertyDataInternalAsync(camera, kEdsPropID_SaveTo, "SaveTo", token);
    // A read can succeed and still hold no number; that case falls through to the failure below.
    if (read.IsSuccess() && read.ResultData().IsValueIntSet().value_or(false) &&
        read.ResultData().ValueInt().has_value()) {
        const auto value = static_cast<EdsSaveTo>(static_cast<std::uint32_t>(*read.ResultData().ValueInt()));
        return CanonOperationResult<EdsSaveTo>(true, read.Message(), read.EdsError(), value);
    }
    // The error code is the one from the read, so a failure may carry a code of 0 when only the
    // number was missing. The EdsSaveTo{} is a filler and must not be taken for the camera's
    // setting.
    return CanonOperationResult<EdsSaveTo>(false, read.Message(), read.EdsError(), EdsSaveTo{});
}

CanonOperationResult<> CanonSessionOperation::SetSaveToAsync(const std::shared_ptr<CameraListItem>& camera,
                                                             EdsSaveTo value,
                                                             const CancellationToken& token) {
    LumiqServerApi::Common::PropertyValue::Fields fields;
    // Number and flag are set together, since readers of a PropertyValue such as GetSaveToAsync
    // accept the number only when both are present.
    fields.ValueInt = static_cast<std::int64_t>(value);
    fields.IsValueIntSet = true;
    const LumiqServerApi::Common::PropertyValue property(std::move(fields));
    return internalProperties_->SetPropertyDataInternalAsync(camera, kEdsPropID_SaveTo, "SaveTo", property,
                                                             token);
}

CanonOperationResult<> CanonSessionOperation::SetUnlimitedHostCapacityAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    const std::string id = IdOf(camera);
    return QueueCall(
        *queue_, "EdsSetCapacity for camera " + id,
        [camera] {
            // Follows the switch to saving on the host: EDSDK then expects the host to report its
            // free space, and a camera told of too little may refuse to shoot.
            return EDSDK::EdsSetCapacity(camera->CameraReference(),
                                         EdsdkCapacityHelper::CreateUnlimitedHostCapacity());
        },
        [logger, id](std::uint32_t error) {
            logger.Error("Failed to set capacity for camera {CameraId}. Error: {Error}", id,
                         ErrorMapping::ToErrorName(error));
        },
        token, "SetUnlimitedHostCapacityAsync");
}

CanonOperationResult<> CanonSessionOperation::ExtendCameraShutDownTimerAsync(
    const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) {
    // The caller looked at the camera earlier; a release or a terminate may run before this function does.
    return queue_->ExecuteOperationAsync(
        [camera, runState = runState_,
         trace = "EdsSendCommand ExtendShutDownTimer for camera " +
                 IdOf(camera)](CanonOperationContext<>& context) {
            if (const auto refusal = SdkCommandReadiness::RefusalFor(*camera, *runState)) {
                context.Message = trace + " refused: " + *refusal;
                // A refusal makes no SDK call: the result is a failure with error code 0, and the
                // reason stands in the message after "refused:". Callers can thus tell it from an
                // error reported by the camera.
                context.EdsError = 0;
                return false;
            }
            context.Message = trace;
            // An SDK error is not logged here; it reaches the caller through the result.
            return OperationTrace::Conclude(
                context,
                EDSDK::EdsSendCommand(camera->CameraReference(), kEdsCameraCommand_ExtendShutDownTimer, 0));
        },
        token, "ExtendCameraShutDownTimerAsync");
}

}  // namespace Lumiqhost::Canon::Operations::Impl
