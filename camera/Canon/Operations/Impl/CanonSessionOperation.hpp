#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/ICanonEventProcessingWaiter.hpp"
#include "camera/Canon/Operations/ICanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/Operations/Results/PropertySizeInfo.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/ICanonOperationQueue.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"
#include "sdk/EDSDKLib/Utils/PtpCameraDaemonHelper.hpp"

namespace Lumiqhost::Canon::Operations::Impl {

// The pauses and the event-settling wait of an open.
struct CanonSessionPauses {
    std::chrono::milliseconds OpenRetry{500};        // between session-open attempts
    std::chrono::milliseconds SaveToBusyRetry{100};  // after each busy save-target attempt
    std::chrono::milliseconds SettleLimit{3000};     // longest settling wait, from the successful open
    std::chrono::milliseconds SettleQuiet{500};      // settled once no event came for this long
};

// Turns a detected camera into an opened one and back (see ICanonSessionOperation), over the operation
// queue: every SDK call is one queued function on the executor thread, so other camera operations may
// run between the steps of one open. One shared instance for the process, from any thread.
//
// A close first releases a shutter button still owed a release (a take between its press and its
// release); that command's trace then comes before the close's, and the close's outcome is the result.
//
// Callback contexts: the first handler registration of a camera item adds a context to the process's
// context registry and records its value in the item's EventContextHandle; withdrawing the handlers
// retires it (the item forgets the value, the context forgets the camera) but leaves it registered, so a
// late callback still resolves to a retired context. Dispose, run by the composition root after the SDK
// has been shut down, removes every context this operation added, so a later callback resolves to none.
//
// The six hidden-property access codes are keys from the settings; they never appear in a trace or a
// log line. A cancellation that reaches an open once its session open was queued closes what the open
// achieved (after the queued open has run, with a fresh token bounded to 5 s) before it is rethrown.
// SDK errors are results; a cancelled caller token raises OperationCanceledException. A keep-alive is
// checked again when its queued function runs: a camera that is no longer open (invalidated, closed, its
// reference given back) or an SDK that no longer runs gets a failed result without the SDK call.
class CanonSessionOperation final : public ICanonSessionOperation {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Canon.Operations.Impl.CanonSessionOperation";
    static constexpr int kOpenAttempts = 3;
    static constexpr int kSaveToAttempts = 50;
    // The targets of the hidden-property enabling writes, in the order they are written; the access
    // codes come in the same order.
    static constexpr std::array<std::uint32_t, 6> kHiddenProperties = {
        kEdsPropID_FixedMovie,   kEdsPropID_ContinuousAfMode,    kEdsPropID_Evf_ViewType,
        kEdsPropID_MovieServoAf, kEdsPropID_AutoPowerOffSetting, kEdsPropID_TempStatus};
    using HiddenPropertyAccessCodes = std::array<std::uint32_t, 6>;
    // Stops the system's camera daemon between open attempts after a busy or session error.
    using StopCameraDaemon = std::function<void(const Lumiq::Log::Logger&)>;

    CanonSessionOperation(
        std::shared_ptr<ICanonOperationQueue> queue,
        std::shared_ptr<Events::ICanonEventProcessingWaiter> eventWaiter,
        std::shared_ptr<ICanonInternalPropertyOperation> internalProperties,
        std::shared_ptr<const IEdsdkRunState> runState, const Lumiq::Log::LoggerFactory& loggers,
        HiddenPropertyAccessCodes accessCodes = {}, CanonSessionPauses pauses = CanonSessionPauses(),
        StopCameraDaemon stopCameraDaemon = &EDSDKLib::Utils::PtpCameraDaemonHelper::KillDaemon);
    ~CanonSessionOperation() override;
    CanonSessionOperation(const CanonSessionOperation&) = delete;
    CanonSessionOperation& operator=(const CanonSessionOperation&) = delete;

    CanonOperationResult<> OpenCameraAsync(const std::shared_ptr<ICanonEventHandlers>& handlers,
                                           const std::shared_ptr<State::CameraListItem>& camera,
                                           const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> CloseCameraAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                            const Lumiq::Coord::CancellationToken& token) override;
    void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                            const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<EDSDKLib::EdsSaveTo> GetSaveToAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> SetSaveToAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                          EDSDKLib::EdsSaveTo value,
                                          const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> SetUnlimitedHostCapacityAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> ExtendCameraShutDownTimerAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override;

    // Retires and removes every context this operation added to the registry; also run by the destructor.
    void Dispose() noexcept;

    // EDS_ERR_DEVICE_NOT_FOUND, EDS_ERR_SESSION_NOT_OPEN and the two busy codes.
    static bool IsTransientOpenError(std::uint32_t error) noexcept;
    // Forgets the camera's context value and the context's camera; the context stays registered.
    static void RetireCameraEventContext(const std::shared_ptr<State::CameraListItem>& camera) noexcept;

  private:
    CanonOperationResult<> OpenSessionWithRetryAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                     const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> SetCameraEventHandlerAsync(const std::shared_ptr<ICanonEventHandlers>& handlers,
                                                      const std::shared_ptr<State::CameraListItem>& camera,
                                                      const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> ClearCameraEventHandlersAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                         const Lumiq::Coord::CancellationToken& token);
    // The traces and Error templates of the property, object and state handler calls.
    struct HandlerTexts {
        std::array<std::string, 3> Traces;
        std::array<std::string, 3> Errors;
    };
    // The three handler registrations with `handle` as context (none to withdraw them), joined in order.
    CanonOperationResult<> SetHandlersAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                            std::uintptr_t handle, EDSDKLib::EdsPropertyEventHandler property,
                                            EDSDKLib::EdsObjectEventHandler object,
                                            EDSDKLib::EdsStateEventHandler state, const HandlerTexts& texts,
                                            const Lumiq::Coord::CancellationToken& token,
                                            std::string_view operationName);
    std::uintptr_t AllocateCameraEventContext(const std::shared_ptr<ICanonEventHandlers>& handlers,
                                              const std::shared_ptr<State::CameraListItem>& camera);
    CanonOperationResult<Results::PropertySizeInfo> GetPropertySizeAsync(
        const std::shared_ptr<State::CameraListItem>& camera, std::uint32_t propertyId,
        const std::string& name, const Lumiq::Coord::CancellationToken& token);
    void TryDisableAutoPowerOffAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                     const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> EnableCameraPropertiesAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                       const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> EnablePropertyAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                               std::uint32_t propertyId, std::uint32_t accessCode,
                                               const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> SetSaveToHostWithRetryAsync(const std::shared_ptr<State::CameraListItem>& camera,
                                                       const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<std::string> ReadBodyIdentificationAsync(
        const std::shared_ptr<State::CameraListItem>& camera, const Lumiq::Coord::CancellationToken& token);
    // The open's remaining steps once the session open is queued; throws what the steps throw.
    CanonOperationResult<> OpenAfterSessionQueuedAsync(CanonOperationResult<> result,
                                                       const std::shared_ptr<State::CameraListItem>& camera,
                                                       const Lumiq::Coord::CancellationToken& token);
    CanonOperationResult<> ReturnFinalResultOnFailureAsync(
        const CanonOperationResult<>& result, const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token);
    // After a cancelled open: waits (bounded) until the queued session open has run, then closes the
    // session when it opened.
    void CloseAfterCancelledOpen(const std::shared_ptr<State::CameraListItem>& camera) noexcept;

    const std::shared_ptr<ICanonOperationQueue> queue_;
    const std::shared_ptr<Events::ICanonEventProcessingWaiter> eventWaiter_;
    const std::shared_ptr<ICanonInternalPropertyOperation> internalProperties_;
    const std::shared_ptr<const IEdsdkRunState> runState_;
    const Lumiq::Log::Logger daemonLogger_;
    const Lumiq::Log::Logger logger_;
    const HiddenPropertyAccessCodes accessCodes_;
    const CanonSessionPauses pauses_;
    const StopCameraDaemon stopCameraDaemon_;

    std::mutex mutex_;
    std::vector<std::uintptr_t> contexts_;  // guarded by mutex_; in allocation order
};

}  // namespace Lumiqhost::Canon::Operations::Impl
