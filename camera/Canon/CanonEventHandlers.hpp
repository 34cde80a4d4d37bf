#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/Pending/ICanonPendingEventQueue.hpp"
#include "camera/Canon/ICanonEventHandlers.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"

namespace Lumiqhost::Canon {

// The camera layer's SDK callbacks (one instance per process). A callback only finds the camera its
// context belongs to, counts an object reference the SDK hands over, and posts one record into the
// pending-event queue; logging, model changes, downloads and notifications happen later on the event
// processing. A context value that resolves to no registry entry (0, freed, never issued) is served by
// the handlers made last by Create.
//
// Every body runs inside one guard: an exception is logged as Error "EDSDK callback {CallbackName}
// threw. The event is lost; the process is not." and the SDK gets EDS_ERR_INTERNAL_ERROR. Any thread; no SDK
// call, no SDK lock, no wait (the store and the registry copy out under short mutexes; the queue is
// unbounded).
class CanonEventHandlers final : public ICanonEventHandlers {
  public:
    static constexpr std::string_view kSourceContext = "Lumiqhost.Canon.CanonEventHandlers";

    // Makes the handlers and makes them the ones that serve unresolvable context values.
    static std::shared_ptr<CanonEventHandlers> Create(
        std::shared_ptr<State::ICanonStateStore> store,
        std::shared_ptr<Events::Pending::ICanonPendingEventQueue> queue,
        const Lumiq::Log::LoggerFactory& loggers);

    CanonEventHandlers(std::shared_ptr<State::ICanonStateStore> store,
                       std::shared_ptr<Events::Pending::ICanonPendingEventQueue> queue,
                       const Lumiq::Log::LoggerFactory& loggers);

    EDSDKLib::EdsPropertyEventHandler PropertyEventHandler() const noexcept override;
    EDSDKLib::EdsObjectEventHandler ObjectEventHandler() const noexcept override;
    EDSDKLib::EdsStateEventHandler CameraStateEventHandler() const noexcept override;
    EDSDKLib::EdsProgressCallback MovieDownloadProgressCallback() const noexcept override;

    std::uint32_t OnPropertyEvent(std::uint32_t event, std::uint32_t propertyId, std::uint32_t parameter,
                                  void* context) noexcept override;
    std::uint32_t OnObjectEvent(std::uint32_t event, EDSDKLib::EdsRef objectRef,
                                void* context) noexcept override;
    std::uint32_t OnCameraStateEvent(std::uint32_t event, std::uint32_t parameter,
                                     void* context) noexcept override;
    std::uint32_t OnMovieDownloadProgress(std::uint32_t percent, void* context,
                                          std::int32_t* cancel) noexcept override;

    // The live camera of the current list that `context` belongs to, or none; `camIndex` is the
    // context's index, or 0xFFFFFFFF when the value identifies no camera context.
    std::shared_ptr<State::CameraListItem> GetCameraFromContext(void* context, std::uint32_t& camIndex) const;

  private:
    template <class Body>
    std::uint32_t RunGuarded(std::string_view callbackName, Body&& body) const noexcept;

    const std::shared_ptr<State::ICanonStateStore> store_;
    const std::shared_ptr<Events::Pending::ICanonPendingEventQueue> queue_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon
