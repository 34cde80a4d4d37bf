/*
 * Turns EDSDK callbacks into records on the pending-event queue. The SDK calls a plain function,
 * which uses the context value to find a handlers object, from the registry entry or from the
 * process-wide weak pointer, and forwards the arguments to it. The handler method resolves the
 * context again, this time for the camera or the progress file path, and writes one record.
 * Exceptions are stopped at two levels: RunGuarded covers the method bodies, and the plain
 * functions catch what the lookup throws.
 */
#include "camera/Canon/CanonEventHandlers.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "camera/Canon/Events/CanonEventContextRegistry.hpp"
#include "camera/Canon/Events/Pending/CanonDownloadProgressPendingEvent.hpp"
#include "camera/Canon/Events/Pending/CanonObjectPendingEvent.hpp"
#include "camera/Canon/Events/Pending/CanonPropertyPendingEvent.hpp"
#include "camera/Canon/Events/Pending/CanonStatePendingEvent.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon {

namespace {

using Events::CanonEventContextRegistry;
using Events::CanonEventHandlerContext;
using Values::Event::CanonEventArgs;

std::mutex processHandlersMutex;
// Weak, so this global does not prolong the life of the handlers; once their last owner is gone,
// lock() yields null and the callbacks answer with EDS_ERR_INTERNAL_ERROR.
std::weak_ptr<ICanonEventHandlers> processHandlers;  // guarded by processHandlersMutex

// The handlers a context value serves: its registry entry's, else the process's.
std::shared_ptr<ICanonEventHandlers> HandlersFor(void* context) {
    // An entry without handlers of its own falls through to the process's handlers, the same as a
    // value with no entry.
    if (auto entry =
            CanonEventContextRegistry::Instance().Resolve(CanonEventContextRegistry::FromContext(context));
        entry && entry->Handlers) {
        return entry->Handlers;
    }
    std::lock_guard lock(processHandlersMutex);
    return processHandlers.lock();
}

// The registered functions. With no handlers at all there is nobody to post to: the event is lost.
std::uint32_t PropertyCallback(std::uint32_t event, std::uint32_t propertyId, std::uint32_t parameter,
                               void* context) noexcept {
    try {
        // This local reference keeps the handlers alive until the call returns, even if their
        // owner lets go meanwhile.
        const auto handlers = HandlersFor(context);
        return handlers ? handlers->OnPropertyEvent(event, propertyId, parameter, context)
                        : EDS_ERR_INTERNAL_ERROR;
    } catch (...) {
        return EDS_ERR_INTERNAL_ERROR;  // the lookup itself failed (memory); the SDK must get an
                                        // answer
    }
}

std::uint32_t ObjectCallback(std::uint32_t event, EDSDKLib::EdsRef objectRef, void* context) noexcept {
    try {
        const auto handlers = HandlersFor(context);
        return handlers ? handlers->OnObjectEvent(event, objectRef, context) : EDS_ERR_INTERNAL_ERROR;
    } catch (...) {
        return EDS_ERR_INTERNAL_ERROR;  // as above
    }
}

std::uint32_t StateCallback(std::uint32_t event, std::uint32_t parameter, void* context) noexcept {
    try {
        const auto handlers = HandlersFor(context);
        return handlers ? handlers->OnCameraStateEvent(event, parameter, context) : EDS_ERR_INTERNAL_ERROR;
    } catch (...) {
        return EDS_ERR_INTERNAL_ERROR;  // as above
    }
}

std::uint32_t ProgressCallback(std::uint32_t percent, void* context, std::int32_t* cancel) noexcept {
    // Cleared before the lookup, so the SDK reads "do not cancel" on the paths without handlers
    // too.
    if (cancel != nullptr) {
        *cancel = 0;
    }
    try {
        const auto handlers = HandlersFor(context);
        return handlers ? handlers->OnMovieDownloadProgress(percent, context, cancel)
                        : EDS_ERR_INTERNAL_ERROR;
    } catch (...) {
        return EDS_ERR_INTERNAL_ERROR;  // as above
    }
}

}  // namespace

std::shared_ptr<CanonEventHandlers> CanonEventHandlers::Create(
    std::shared_ptr<State::ICanonStateStore> store,
    std::shared_ptr<Events::Pending::ICanonPendingEventQueue> queue,
    const Lumiq::Log::LoggerFactory& loggers) {
    // Built before the mutex is taken: the logger is created outside the lock, and if construction
    // throws, the previous handlers stay registered.
    auto handlers = std::make_shared<CanonEventHandlers>(std::move(store), std::move(queue), loggers);
    std::lock_guard lock(processHandlersMutex);
    processHandlers = handlers;
    return handlers;
}

// Does not register the object for unresolvable contexts; Create does that. Store and queue must
// not be null: the callback bodies use them without a check, and RunGuarded catches exceptions,
// not a null dereference.
CanonEventHandlers::CanonEventHandlers(std::shared_ptr<State::ICanonStateStore> store,
                                       std::shared_ptr<Events::Pending::ICanonPendingEventQueue> queue,
                                       const Lumiq::Log::LoggerFactory& loggers)
    : store_(std::move(store)), queue_(std::move(queue)), logger_(loggers.CreateLogger(kSourceContext)) {}

// The function returned is the same for every instance. Which object gets an event is decided by
// the context at call time, not by the object the pointer came from.
EDSDKLib::EdsPropertyEventHandler CanonEventHandlers::PropertyEventHandler() const noexcept {
    return &PropertyCallback;
}
EDSDKLib::EdsObjectEventHandler CanonEventHandlers::ObjectEventHandler() const noexcept {
    return &ObjectCallback;
}
EDSDKLib::EdsStateEventHandler CanonEventHandlers::CameraStateEventHandler() const noexcept {
    return &StateCallback;
}
EDSDKLib::EdsProgressCallback CanonEventHandlers::MovieDownloadProgressCallback() const noexcept {
    return &ProgressCallback;
}

template <class Body>
std::uint32_t CanonEventHandlers::RunGuarded(std::string_view callbackName, Body&& body) const noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        // Logger::Error never throws: a line it cannot write is dropped, and the SDK still gets 2.
        logger_.Error(std::current_exception(),
                      "EDSDK callback {CallbackName} threw. The event is lost; the process is not.",
                      callbackName);
        return EDS_ERR_INTERNAL_ERROR;
    }
}

std::shared_ptr<State::CameraListItem> CanonEventHandlers::GetCameraFromContext(
    void* context, std::uint32_t& camIndex) const {
    // Set first, so a return without an entry leaves a defined index.
    camIndex = CanonEventHandlerContext::kNoCamIndex;
    const auto entry =
        CanonEventContextRegistry::Instance().Resolve(CanonEventContextRegistry::FromContext(context));
    if (!entry || !entry->Context) {
        return nullptr;
    }
    // Reported before the camera is checked: for an invalidated camera whose context has index 2
    // the result is null but camIndex is 2, so the record still tells which context it came from.
    camIndex = entry->Context->CamIndex();
    std::shared_ptr<State::CameraListItem> camera = entry->Context->Camera();
    if (!camera || camera->Invalidated()) {
        return nullptr;
    }
    const std::shared_ptr<State::CameraList> list = store_->GetCameraList();
    if (!list) {
        return nullptr;
    }
    const auto items = list->Items();
    // Compares pointers, not device identity: an item from an earlier list does not match a new
    // item made for the same device.
    return std::find(items->begin(), items->end(), camera) != items->end() ? camera : nullptr;
}

std::uint32_t CanonEventHandlers::OnPropertyEvent(std::uint32_t event, std::uint32_t propertyId,
                                                  std::uint32_t parameter, void* context) noexcept {
    return RunGuarded("PropertyEventHandler", [&] {
        std::uint32_t camIndex = 0;
        // Has to be its own statement: camIndex is filled here, and C++ does not fix the order in
        // which the arguments below are evaluated. A null camera does not drop the event; it is
        // posted with the index.
        auto camera = GetCameraFromContext(context, camIndex);
        queue_->Write(std::make_shared<Events::Pending::CanonPropertyPendingEvent>(
            std::move(camera), camIndex, CanonEventArgs::ForProperty(event, propertyId, parameter)));
        return 0U;
    });
}

std::uint32_t CanonEventHandlers::OnObjectEvent(std::uint32_t event, EDSDKLib::EdsRef objectRef,
                                                void* context) noexcept {
    return RunGuarded("ObjectEventHandler", [&] {
        std::uint32_t camIndex = 0;
        auto camera = GetCameraFromContext(context, camIndex);
        // Checked after the lookup so that the log line can carry the index, and before tracking,
        // so a null reference is neither counted nor queued.
        if (objectRef == nullptr) {
            logger_.Error("ObjectEventHandler: objectRef is null. CamIndex={CamIndex}", camIndex);
            return EDS_ERR_INTERNAL_ERROR;
        }
        // Counted before it is posted, so the processor's untrack never comes first.
        store_->TrackEventObjectRef(objectRef);
        queue_->Write(std::make_shared<Events::Pending::CanonObjectPendingEvent>(
            std::move(camera), camIndex, CanonEventArgs::ForObject(event), objectRef));
        return 0U;
    });
}

std::uint32_t CanonEventHandlers::OnCameraStateEvent(std::uint32_t event, std::uint32_t parameter,
                                                     void* context) noexcept {
    return RunGuarded("CameraStateEventHandler", [&] {
        std::uint32_t camIndex = 0;
        auto camera = GetCameraFromContext(context, camIndex);
        queue_->Write(std::make_shared<Events::Pending::CanonStatePendingEvent>(
            std::move(camera), camIndex, CanonEventArgs::ForState(event, parameter)));
        return 0U;
    });
}

std::uint32_t CanonEventHandlers::OnMovieDownloadProgress(std::uint32_t percent, void* context,
                                                          std::int32_t* cancel) noexcept {
    return RunGuarded("MovieDownloadProgressCallback", [&] {
        // Repeated here because this public method can be called without ProgressCallback, and
        // placed before the throw below so that the failing path clears it too.
        if (cancel != nullptr) {
            *cancel = 0;
        }
        const auto entry =
            CanonEventContextRegistry::Instance().Resolve(CanonEventContextRegistry::FromContext(context));
        // A camera context without a path fails here as well. Example: context 0 has no entry, so
        // HandlersFor picks the process's handlers, this throws, RunGuarded logs it, and the SDK
        // gets EDS_ERR_INTERNAL_ERROR.
        if (!entry || !entry->ProgressFilePath) {
            throw std::invalid_argument("The progress context does not resolve to a progress file path.");
        }
        queue_->Write(std::make_shared<Events::Pending::CanonDownloadProgressPendingEvent>(
            *entry->ProgressFilePath, percent));
        return 0U;
    });
}

}  // namespace Lumiqhost::Canon
