#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/ICanonEventProcessingWaiter.hpp"
#include "camera/Canon/Operations/ICanonInputOperation.hpp"
#include "camera/Canon/Operations/ICanonLiveViewOperation.hpp"
#include "camera/Canon/Operations/ICanonPropertyOperation.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"
#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// Focus and zoom-frame moves (see the interface). Holds the operation queue, the live-view operation, the
// property operation, the event waiter and a logger, no state of its own; one instance for the process,
// any thread. The SDK steps are queued under the name of the method that queues them.
//
// Clean-up that must follow a step whatever happens runs with a fresh token bounded by kCleanupBound,
// also after the caller's token was cancelled: the button release after each half press, the AF mode
// restore, the live-view autofocus OFF, and the close of a live view the fallback opened. A clean-up that
// fails or cannot run is logged at Error and never replaces the exception that is already on its way.
class CanonInputOperation final : public ICanonInputOperation {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Operations.Impl.CanonInputOperation";
    static constexpr std::chrono::seconds kCleanupBound{5};
    static constexpr std::int32_t kHalfPressTries = 3;

    CanonInputOperation(std::shared_ptr<ICanonOperationQueue> queue,
                        std::shared_ptr<ICanonLiveViewOperation> liveViewOperation,
                        std::shared_ptr<ICanonPropertyOperation> propertyOperation,
                        std::shared_ptr<Events::ICanonEventProcessingWaiter> eventWaiter,
                        const Lumiq::Log::LoggerFactory& loggerFactory);

    CanonOperationResult<> SetLvPositionAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                              double vx1, double vy1,
                                              const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> SetLvFocusAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                           LumiqServerApi::Abstraction::Enum::FocusVStr vStr,
                                           const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> SetFocusAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                         LumiqServerApi::Abstraction::Enum::FocusVStr vStr,
                                         const Lumiq::Coord::CancellationToken& token) override;

    // The live-view fallback of SetFocusAsync: opens live view, waits for its events to settle, focuses
    // in live view and closes live view again (also when it was open before).
    CanonOperationResult<> SetFocusUsingLvAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                LumiqServerApi::Abstraction::Enum::FocusVStr vStr,
                                                const Lumiq::Coord::CancellationToken& token);

    // The zoom-frame position for fractions (vx1, vy1) of the room the frame has to move in: each
    // coordinate the fraction of (full size - frame size), cut toward zero and kept within 0 and that
    // room (0 when the frame is larger than the coordinate system). Pure; the fractions must be in [0, 1].
    static EDSDKLib::EdsPoint ZoomPositionFor(double vx1, double vy1,
                                              const EDSDKLib::EdsSize& coordinateSystem,
                                              const EDSDKLib::EdsRect& zoomRect);

  private:
    CanonOperationResult<> SendCommandAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                            std::uint32_t command, std::int32_t parameter, std::string trace,
                                            std::string_view errorTemplate, std::string_view operationName,
                                            const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> EvfAfOffAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                         const std::string& cameraId);
    CanonOperationResult<> HalfPressAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                          const std::string& cameraId,
                                          const Lumiq::Coord::CancellationToken& token,
                                          CanonOperationResult<>& press);
    void RestoreAfMode(const std::shared_ptr<State::CameraListItem>& camera, const std::string& cameraId,
                       const LumiqServerApi::Common::PropertyValue& saved) noexcept;
    std::optional<CanonOperationResult<>> RefuseUnsupported(std::string_view member,
                                                            LumiqServerApi::Abstraction::Enum::FocusVStr vStr,
                                                            const std::string& cameraId) const;

    const std::shared_ptr<ICanonOperationQueue> queue_;
    const std::shared_ptr<ICanonLiveViewOperation> liveViewOperation_;
    const std::shared_ptr<ICanonPropertyOperation> propertyOperation_;
    const std::shared_ptr<Events::ICanonEventProcessingWaiter> eventWaiter_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Operations::Impl
