#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "sdk/Canon/ExecutionOptions.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"
#include "sdk/Canon/IEdsdkPlatformInfo.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"
#include "sdk/EDSDKLib/Utils/IEdsdkPlatformCleanup.hpp"
#include "sdk/EDSDKLib/Utils/PtpCameraDaemonHelper.hpp"

namespace Lumiqhost::Canon::Operations {

// The pauses after a start, between the terminate call and the clean-up, and after the clean-up.
struct CanonSdkLifecyclePauses {
    std::chrono::milliseconds AfterStart{2000};
    std::chrono::milliseconds AfterTerminate{1000};
    std::chrono::milliseconds AfterCleanup{3000};
};

// The SDK start and stop and the reference releases over the operation queue and the process binding
// (see ICanonSdkLifecycleOperation). The start, the terminate call and the clean-up after it run on the
// main thread when the platform is macOS, else on the executor thread; releases on the executor thread.
// One shared instance; stateless apart from its services.
//
// A terminate call is claimed once, either by the queued function when it runs or by the caller's
// exception path: only a call that never ran is reported ("EdsTerminateSDK did not complete; treating the
// SDK as still running.") and marks the SDK running again, and a function that lost the claim does not
// terminate the SDK. A successful start, once marked running, lifts the download monitor's shutdown latch.
class CanonSdkLifecycleOperation final : public ICanonSdkLifecycleOperation {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Canon.Operations.CanonSdkLifecycleOperation";
    // Stops the system's camera daemon before the SDK starts (inside the start's queued function).
    using StopCameraDaemon = std::function<void(const Lumiq::Log::Logger&)>;

    CanonSdkLifecycleOperation(
        std::shared_ptr<ICanonOperationQueue> queue,
        std::shared_ptr<EDSDKLib::Utils::IEdsdkPlatformCleanup> platformCleanup,
        std::shared_ptr<IEdsdkRunState> runState,
        std::shared_ptr<Events::Download::ICanonDownloadMonitor> downloadMonitor,
        const IEdsdkPlatformInfo& platformInfo, const Lumiq::Log::LoggerFactory& loggers,
        CanonSdkLifecyclePauses pauses = CanonSdkLifecyclePauses(),
        StopCameraDaemon stopCameraDaemon = &EDSDKLib::Utils::PtpCameraDaemonHelper::KillDaemon);

    CanonOperationResult<> EdsInitializeSdkAsync(const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<> EdsTerminateSdkAsync(const Lumiq::Coord::CancellationToken& token) override;
    CanonOperationResult<std::uint32_t> ReleaseResourceAsync(EDSDKLib::EdsRef reference,
                                                             std::string_view resourceName,
                                                             const Lumiq::Coord::CancellationToken& token,
                                                             bool zeroRequired) override;
    CanonOperationResult<std::uint32_t> DiscardObjectEventRefAsync(
        EDSDKLib::EdsRef objectReference, std::uint32_t objectEventCode,
        const Lumiq::Coord::CancellationToken& token) override;

    const ExecutionOptions& LifecycleOptions() const noexcept { return options_; }

  private:
    const std::shared_ptr<ICanonOperationQueue> queue_;
    const std::shared_ptr<EDSDKLib::Utils::IEdsdkPlatformCleanup> platformCleanup_;
    const std::shared_ptr<IEdsdkRunState> runState_;
    const std::shared_ptr<Events::Download::ICanonDownloadMonitor> downloadMonitor_;
    const Lumiq::Log::Logger logger_;
    const ExecutionOptions options_;
    const CanonSdkLifecyclePauses pauses_;
    const StopCameraDaemon stopCameraDaemon_;
};

}  // namespace Lumiqhost::Canon::Operations
