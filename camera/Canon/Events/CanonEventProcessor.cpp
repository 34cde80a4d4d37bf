/*
 * Takes queued camera events one at a time, handles each by its type and then tells the observers.
 * Property events are just logged and passed on, object events may become downloads, state events
 * change the camera, and progress events are written to a file. Object events carry an SDK
 * reference, which must end up either with the download queue or released here. A failing event is
 * logged and the loop goes on; a cancelled read of the queue ends it.
 */
#include "camera/Canon/Events/CanonEventProcessor.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"
#include "base/util/FileOperationRetry.hpp"
#include "camera/Canon/Events/CanonNotificationPublisherExtensions.hpp"
#include "camera/Canon/Events/Download/CanonDownloadItem.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/Canon/Values/Event/EdsObjectEventHelper.hpp"
#include "camera/Canon/Values/Event/EdsPropertyEventHelper.hpp"
#include "camera/Canon/Values/Event/EdsStateEventHelper.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/CanonSdkWorkScope.hpp"
#include "sdk/Canon/Values/Prop/EdsPropertyIdHelper.hpp"

namespace Lumiqhost::Canon::Events {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::OperationCanceledException;
using State::CameraListItem;
using State::CameraListItemExtensions;
using Values::Event::CanonEventArgs;
using Values::Event::CanonEventKind;
using Values::Event::EdsObjectEventHelper;
using Values::Event::EdsPropertyEventHelper;
using Values::Event::EdsStateEventHelper;

namespace {

// Lets log lines be written for events that arrive without a camera.
std::string CameraText(const std::shared_ptr<CameraListItem>& camera) {
    return camera ? CameraListItemExtensions::GetId(*camera) : std::string("null");
}

// Treats an invalidated camera as no camera at all, so the handlers have one case to check instead
// of two.
std::shared_ptr<CameraListItem> LiveCamera(const std::shared_ptr<CameraListItem>& camera) {
    return camera && !camera->Invalidated() ? camera : nullptr;
}

// The reference is logged as a plain number and is not followed, so this works on one that is no
// longer valid.
std::uintptr_t RefValue(EDSDKLib::EdsRef reference) {
    return reinterpret_cast<std::uintptr_t>(reference);
}

// The readable name of a dynamic type.
std::string TypeName(const std::type_info& type) {
    // The demangler allocates its result with malloc, hence the free below, which accepts null. If
    // demangling fails, the raw type name is used.
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

std::string ObjectEventName(std::uint32_t eventCode) {
    return std::string(EdsObjectEventHelper::ObjectEventToString(eventCode));
}

}  // namespace

CanonEventProcessor::CanonEventProcessor(Dependencies dependencies,
                                         const Lumiq::Log::LoggerFactory& loggerFactory)
    : dependencies_(std::move(dependencies)), logger_(loggerFactory.CreateLogger(kSourceContext)) {
    // Added behind the other observers, so code waiting for an event is woken after they have had
    // their turn with it.
    if (dependencies_.WaiterNotifier) {
        dependencies_.Observers.push_back(dependencies_.WaiterNotifier);
    }
}

std::shared_ptr<Operations::ICanonSessionOperation> CanonEventProcessor::Session() {
    // Resolved on first use, not in the constructor. If the factory throws, the call does not
    // count as done and the next use tries again.
    std::call_once(sessionResolved_, [this] { session_ = dependencies_.SessionOperation(); });
    return session_;
}

void CanonEventProcessor::ProcessPendingEventsAsync(const CancellationToken& token) {
    // The SDK shutdown drains these events: their SDK work (giving back references) still runs then.
    const CanonSdkWorkScope cameraLayer(CanonSdkWorkScope::Kind::CameraLayer);
    for (;;) {
        // Once the token is cancelled this read ends the loop with the cancellation.
        const std::shared_ptr<const Pending::ICanonPendingEvent> record =
            dependencies_.PendingEvents->ReadAsync(token);
        // The try block covers a single event, so its failure does not cost the events behind it.
        // A cancellation thrown while handling an event is logged here as well; the loop then ends
        // at the next read.
        try {
            ProcessEventAsync(*record, token);
        } catch (...) {
            logger_.Error(std::current_exception(),
                          "Unhandled exception processing event. Kind={Kind}, CamIndex={CamIndex}",
                          static_cast<std::uint32_t>(record->EventArgs().Kind()), record->CamIndex());
        }
    }
}

// Chooses the handler by the record's dynamic type. A type without a handler is logged as an error
// and still reported to the observers, without a camera.
void CanonEventProcessor::ProcessEventAsync(const Pending::ICanonPendingEvent& record,
                                            const CancellationToken& token) {
    if (const auto* property = dynamic_cast<const Pending::CanonPropertyPendingEvent*>(&record)) {
        ProcessPropertyEventAsync(*property, token);
    } else if (const auto* object = dynamic_cast<const Pending::CanonObjectPendingEvent*>(&record)) {
        ProcessObjectEventAsync(*object, token);
    } else if (const auto* state = dynamic_cast<const Pending::CanonStatePendingEvent*>(&record)) {
        ProcessStateEventAsync(*state, token);
    } else if (const auto* progress =
                   dynamic_cast<const Pending::CanonDownloadProgressPendingEvent*>(&record)) {
        ProcessDownloadProgressEventAsync(*progress, token);
    } else {
        logger_.Error("Unknown pending event type {Type}. CamIndex={CamIndex}", TypeName(typeid(record)),
                      record.CamIndex());
        NotifyObservers(record.EventArgs(), nullptr);
    }
}

void CanonEventProcessor::NotifyObservers(const CanonEventArgs& eventArgs,
                                          const std::shared_ptr<CameraListItem>& camera) {
    for (const auto& observer : dependencies_.Observers) {
        try {
            // The kinds are bit flags: a mask of 3 tested against a kind of 4 gives 0, and the
            // observer is passed over.
            if ((observer->EventKind() & eventArgs.Kind()) == CanonEventKind::None) {
                continue;
            }
            // Guarded per observer, so one that throws does not keep the event from those after
            // it, nor disturb the handler that called.
            observer->OnEvent(eventArgs, camera);
        } catch (...) {
            // Going through a reference makes typeid report the observer's concrete class, not the
            // interface.
            const auto& self = *observer;
            logger_.Error(std::current_exception(),
                          "Exception in event observer {ObserverType} for event kind {EventKind}",
                          TypeName(typeid(self)), static_cast<std::uint32_t>(eventArgs.Kind()));
        }
    }
}

void CanonEventProcessor::ProcessPropertyEventAsync(const Pending::CanonPropertyPendingEvent& record,
                                                    const CancellationToken& token) {
    // Once the token is cancelled the event is given up before it is logged or any observer hears
    // of it.
    token.ThrowIfCancellationRequested();
    const std::shared_ptr<CameraListItem> camera = LiveCamera(record.Camera());
    const CanonEventArgs args = record.EventArgs();
    logger_.Debug(
        "Property CamIndex={CamIndex}, Camera={Camera}, Event=(0x{EventCode:X}, {EventName}), "
        "Property=(0x{PropertyId:X}, {PropertyName}), Param=0x{Param:X}",
        record.CamIndex(), CameraText(camera), args.EventCode(),
        std::string(EdsPropertyEventHelper::PropertyEventToString(args.EventCode())), args.PropertyId(),
        Values::Prop::EdsPropertyIdHelper::PropertyIdToString(args.PropertyId()), args.Parameter());
    NotifyObservers(args, camera);
}

// Decides whether the new item becomes a download. The reference in the record belongs to this
// method until the download queue has taken it; every other way out, by return or by exception,
// passes through the release.
void CanonEventProcessor::ProcessObjectEventAsync(const Pending::CanonObjectPendingEvent& record,
                                                  const CancellationToken& token) {
    const CanonEventArgs args = record.EventArgs();
    const std::uint32_t eventCode = args.EventCode();
    const std::uint32_t camIndex = record.CamIndex();
    const EDSDKLib::EdsRef objectRef = record.ObjectRef();
    logger_.Debug("Object CamIndex={CamIndex}, Camera={Camera}, Event=(0x{EventCode:X}, {EventName})",
                  camIndex, CameraText(record.Camera()), eventCode, ObjectEventName(eventCode));

    // Records who owns the reference. It stays false until the queue has accepted the item, so a
    // failed enqueue still ends in a release here.
    bool handedOver = false;
    try {
        const std::shared_ptr<CameraListItem> camera = LiveCamera(record.Camera());
        // Without a live camera the item cannot be queried or downloaded, but the observers are
        // told and the reference is given back below.
        if (!camera) {
            logger_.Warning(
                "Camera is unavailable for object event. CamIndex={CamIndex}, ObjectRef={ObjectRef}",
                camIndex, RefValue(objectRef));
            NotifyObservers(args, nullptr);
        } else if (eventCode != kEdsObjectEvent_DirItemCreated &&
                   eventCode != kEdsObjectEvent_DirItemRequestTransfer) {
            logger_.Warning(
                "Unhandled object event. CamIndex={CamIndex}, Event=(0x{EventCode:X}, {EventName})", camIndex,
                eventCode, ObjectEventName(eventCode));
            NotifyObservers(args, camera);
        } else {
            // Needs the reference to be still held, which is why the release waits until the end
            // of the method.
            const auto info =
                dependencies_.DirectoryOperation->GetDirectoryItemInfoAsync(objectRef, camera, token);
            if (info.IsFailure()) {
                logger_.Error(
                    "GetDirectoryItemInfoAsync failed. CamIndex={CamIndex}, ObjectRef={ObjectRef}, "
                    "Message={Message}",
                    camIndex, RefValue(objectRef), info.Message());
                NotifyObservers(args, camera);
            } else if (info.ResultData().IsFolder()) {
                // A folder is not downloaded in either case. A newly created one is normal and
                // logged as information, while a transfer request for one is logged as an error.
                if (eventCode == kEdsObjectEvent_DirItemCreated) {
                    logger_.Information(
                        "Directory created. No download will be performed. CamIndex={CamIndex}, "
                        "ObjectRef={ObjectRef}, "
                        "Name={Name}",
                        camIndex, RefValue(objectRef), info.ResultData().Name());
                } else {
                    logger_.Error(
                        "Requesting to transfer directory item. It is strange unsupported case. No download "
                        "will be "
                        "performed. CamIndex={CamIndex}, ObjectRef={ObjectRef}, Name={Name}",
                        camIndex, RefValue(objectRef), info.ResultData().Name());
                }
                NotifyObservers(args, camera);
            } else {
                // The item carries the camera's own cancellation token, so downloads can be
                // cancelled by camera without stopping this loop.
                Download::CanonDownloadItem item(
                    objectRef, info.ResultData(), camera,
                    dependencies_.DownloadMonitor->GetDownloadCancellationToken(*camera));
                dependencies_.DownloadQueue->EnqueueAsync(std::move(item), token);
                handedOver = true;  // the download processor releases it from here on
                // The other paths do this inside the release method; here the reference stays
                // alive with the queue and merely stops being tracked as an event's.
                dependencies_.StateStore->UntrackEventObjectRef(objectRef);
                NotifyObservers(args, camera);
            }
        }
    } catch (...) {
        // Checked because an error can also come after the hand-over, and a release then would
        // take the reference away from the download.
        if (!handedOver) {
            ReleaseObjectRefAsync(objectRef, camIndex, eventCode, token);
        }
        // Still raises the original error, as the release method lets no exception out; the loop
        // logs it with the event's kind and camera index.
        throw;
    }
    if (!handedOver) {
        ReleaseObjectRefAsync(objectRef, camIndex, eventCode, token);
    }
}

// Gives one reference back and judges the remaining count for the log. It swallows every
// exception, which its callers rely on: one of them calls it while another error is being handled.
void CanonEventProcessor::ReleaseObjectRefAsync(EDSDKLib::EdsRef objectRef, std::uint32_t camIndex,
                                                std::uint32_t eventCode, const CancellationToken& token) {
    const std::string eventName = ObjectEventName(eventCode);
    try {
        // Untracked before the SDK call, so the store does not list a reference that is on its way
        // out.
        dependencies_.StateStore->UntrackEventObjectRef(objectRef);
        const auto released =
            dependencies_.LifecycleOperation->DiscardObjectEventRefAsync(objectRef, eventCode, token);
        const std::uint32_t count = released.ResultData();
        // Read after the release, so it can be compared with the count the release left behind.
        const auto held = dependencies_.StateStore->GetHeldReferences();
        const auto found = held.find(objectRef);
        const std::int64_t heldCount = found == held.end() ? 0 : found->second;
        // Tested first because this value marks a failed release and must not be read as a number
        // of references.
        if (count == kEdsRefCount_Invalid) {
            // Logged and not retried; the event itself is not treated as failed.
            logger_.Error(
                "EdsRelease(objectRef) failed. CamIndex={CamIndex}, ObjectRef={ObjectRef}, "
                "Event=(0x{EventCode:X}, "
                "{EventName}), RefCnt={RefCnt}",
                camIndex, RefValue(objectRef), eventCode, eventName, count);
        } else if (heldCount > 0 && heldCount >= static_cast<std::int64_t>(count)) {
            // The rest of the count is explained by the store's own holds: 1 left and 1 held is
            // expected, while 2 left with 1 held goes on to the warning below.
            logger_.Debug(
                "EdsRelease(objectRef) RefCnt={RefCnt} (expected: pointer is held {HeldCount}x). "
                "CamIndex={CamIndex}, "
                "ObjectRef={ObjectRef}, Event=(0x{EventCode:X}, {EventName})",
                count, heldCount, camIndex, RefValue(objectRef), eventCode, eventName);
        } else if (count == 0) {
            logger_.Trace(
                "EdsRelease(objectRef) returned RefCnt=0. CamIndex={CamIndex}, ObjectRef={ObjectRef}, "
                "Event=(0x{EventCode:X}, {EventName})",
                camIndex, RefValue(objectRef), eventCode, eventName);
        } else {
            // More references remain than the store accounts for, so something else still holds
            // the object.
            logger_.Warning(
                "EdsRelease(objectRef) returned RefCnt > 0 (unexpected). CamIndex={CamIndex}, "
                "ObjectRef={ObjectRef}, "
                "Event=(0x{EventCode:X}, {EventName}), RefCnt={RefCnt}",
                camIndex, RefValue(objectRef), eventCode, eventName, count);
        }
    } catch (const OperationCanceledException&) {
        // A cancelled release is expected during a stop, so it is kept apart from the errors
        // below.
        logger_.Debug(
            "Release abandoned, the host is stopping. CamIndex={CamIndex}, ObjectRef={ObjectRef}, "
            "Event=(0x{EventCode:X}, {EventName})",
            camIndex, RefValue(objectRef), eventCode, eventName);
    } catch (...) {
        logger_.Error(
            std::current_exception(),
            "Exception discarding EDSDK object event reference. CamIndex={CamIndex}, ObjectRef={ObjectRef}, "
            "Event=(0x{EventCode:X}, {EventName})",
            camIndex, RefValue(objectRef), eventCode, eventName);
    }
}

// Applies the event to the camera first and notifies the observers last, so they see the camera in
// its new state. An event without a live camera changes nothing and is just passed on.
void CanonEventProcessor::ProcessStateEventAsync(const Pending::CanonStatePendingEvent& record,
                                                 const CancellationToken& token) {
    const CanonEventArgs args = record.EventArgs();
    const std::uint32_t eventCode = args.EventCode();
    const std::uint32_t camIndex = record.CamIndex();
    logger_.Debug(
        "State CamIndex={CamIndex}, Camera={Camera}, Event=(0x{EventCode:X}, {EventName}), "
        "Parameter=0x{Parameter:X}",
        camIndex, CameraText(record.Camera()), eventCode,
        std::string(EdsStateEventHelper::StateEventToString(eventCode)), args.Parameter());
    const std::shared_ptr<CameraListItem> camera = LiveCamera(record.Camera());
    if (!camera) {
        logger_.Warning("Camera is unavailable for state event. CamIndex={CamIndex}", camIndex);
        NotifyObservers(args, nullptr);
        return;
    }
    // Taken before the switch, so the log text does not depend on what clearing the camera leaves
    // behind.
    const std::string cameraText = CameraListItemExtensions::GetId(*camera);
    switch (eventCode) {
        case kEdsStateEvent_Shutdown:
            // The camera is cleared, then marked as removed, and then the removal is published, so
            // whoever receives the notice finds the new state already set.
            camera->ClearAsync(token);
            camera->SetCameraState(CameraListItem::CameraStateType::Removed);
            logger_.Information("Camera shutdown complete. CamIndex={CamIndex}, Camera={Camera}", camIndex,
                                cameraText);
            CanonNotificationPublisherExtensions::CameraRemovedAsync(*dependencies_.Publisher, *camera,
                                                                     "kEdsStateEvent_Shutdown", token);
            break;
        case kEdsStateEvent_JobStatusChanged:
            logger_.Trace("JobStatusChanged. CamIndex={CamIndex}, Camera={Camera}, Parameter=0x{Parameter:X}",
                          camIndex, cameraText, args.Parameter());
            break;
        case kEdsStateEvent_WillSoonShutDown: {
            // The camera is about to power itself off, and this command asks it to stay on. A
            // failure is logged and not retried here; the observers are told in both cases.
            const auto extended = Session()->ExtendCameraShutDownTimerAsync(camera, token);
            if (extended.IsFailure()) {
                logger_.Error(
                    "EdsSendCommand(ExtendShutDownTimer) failed. CamIndex={CamIndex}, Camera={Camera}, "
                    "Err={Err}",
                    camIndex, cameraText, extended.EdsError());
            } else {
                logger_.Information(
                    "EdsSendCommand(ExtendShutDownTimer) OK. CamIndex={CamIndex}, Camera={Camera}", camIndex,
                    cameraText);
            }
            break;
        }
        case kEdsStateEvent_CaptureError:
            logger_.Error(
                "Capture error reported by camera. CamIndex={CamIndex}, Camera={Camera}, "
                "Parameter=0x{Parameter:X}",
                camIndex, cameraText, args.Parameter());
            break;
        case kEdsStateEvent_AfResult:
            logger_.Information("AF result. CamIndex={CamIndex}, Camera={Camera}, AFResult=0x{AFResult:X}",
                                camIndex, cameraText, args.Parameter());
            break;
        case kEdsStateEvent_PowerZoomInfoChanged:
            // Stored on the camera before the observers are called, so they can read the new value
            // from it.
            camera->PowerZoom().ExchangeInfo(static_cast<std::int32_t>(args.Parameter()));
            logger_.Information(
                "PowerZoomInfoChanged. CamIndex={CamIndex}, Camera={Camera}, Parameter=0x{Parameter:X}",
                camIndex, cameraText, args.Parameter());
            break;
        default:
            // Codes not handled above change nothing on the camera but still reach the observers.
            logger_.Warning(
                "Unhandled state event. CamIndex={CamIndex}, Event=(0x{EventCode:X}, {EventName})", camIndex,
                eventCode, std::string(EdsStateEventHelper::StateEventToString(eventCode)));
            break;
    }
    NotifyObservers(args, camera);
}

// Appends the percentage as a line of its own, so progress of 42 adds "42" and a line break and
// the file collects the history of the download.
void CanonEventProcessor::ProcessDownloadProgressEventAsync(
    const Pending::CanonDownloadProgressPendingEvent& record, const CancellationToken& token) {
    logger_.Trace("DownloadProgress FilePath={FilePath}, Percent={Percent}%", record.FilePath(),
                  record.Percent());
    try {
        Utils::FileOperationRetry::AppendAllTextWithRetryAsync(
            record.FilePath(), std::to_string(record.Percent()) + "\n", token, 3, 50);
    } catch (...) {
        // Catches everything, a cancellation included: a file that cannot be written costs this
        // one line, and the observers still hear of the progress.
        logger_.Error(std::current_exception(),
                      "Failed to write download progress to file. FilePath={FilePath}", record.FilePath());
    }
    // The record is tied to a file path and not to a camera, so the observers get the percentage
    // without a camera.
    NotifyObservers(CanonEventArgs::ForDownloadProgress(record.Percent()), nullptr);
}

}  // namespace Lumiqhost::Canon::Events
