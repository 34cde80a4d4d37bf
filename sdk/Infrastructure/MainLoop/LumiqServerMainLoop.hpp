#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Channel.hpp"
#include "base/coord/IMonotonicClock.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "sdk/Canon/ICanonInFlightOperationTracker.hpp"
#include "sdk/Canon/IEdsdkPlatformInfo.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"
#include "sdk/Canon/Threading/ILockingStrategyFactory.hpp"
#include "sdk/EDSDKLib/Utils/MacOsHelper.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoop.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopOperationQueue.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopThreadValidator.hpp"
#include "sdk/Infrastructure/MainLoop/IVersionLogger.hpp"

namespace Lumiqhost::Infrastructure::MainLoop {

// The process main thread's loop, once per process. Each pass, under the EDSDK lock, runs one short
// run-loop pass with wake-ups and, while the SDK runs on macOS, lets the SDK deliver its events
// (EdsGetEvent, whose callbacks then run on this thread); then it runs at most one queued main-thread
// operation, else waits 10 ms. The loop ends on RequestStop, on the host's application-stopped signal
// (not the stopping one, so the SDK can still be stopped here while the host stops), on a thread
// mismatch, on a pump failure or on a cancelled wait. However it ends, it logs "Main loop stopped.",
// closes its queue (items still queued are abandoned) and asks the application to stop.
class LumiqServerMainLoop final : public IMainLoop,
                                  public IMainLoopOperationQueue,
                                  public IMainLoopThreadValidator {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Infrastructure.MainLoop.LumiqServerMainLoop";
    static constexpr std::int64_t kWakeUpReportIntervalSeconds = 30;

    // The SDK work of one pump; the defaults are the real run loop and SDK.
    struct Pump {
        std::function<EDSDKLib::Utils::MacOsHelper::RunLoopPumpResult()> CallRunLoop;
        std::function<std::uint32_t()> EdsGetEvent;
    };

    // `mainThreadId`: the managed id of the process main thread, recorded by start-up. `clock` must outlive
    // the loop.
    LumiqServerMainLoop(std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                        std::shared_ptr<Canon::Threading::ILockingStrategyFactory> lockingStrategyFactory,
                        std::shared_ptr<Canon::ICanonInFlightOperationTracker> tracker,
                        std::shared_ptr<Canon::IEdsdkPlatformInfo> platformInfo,
                        std::shared_ptr<Canon::IEdsdkRunState> runState,
                        std::shared_ptr<IVersionLogger> versionLogger,
                        const Lumiq::Log::LoggerFactory& loggerFactory, std::int32_t mainThreadId,
                        const Lumiq::Coord::IMonotonicClock& clock, Pump pump = {});

    void RunMainLoop() override;
    void RequestStop() override;
    void EnqueueCanonOperationToRunOnMainLoopAsync(Item item,
                                                   const Lumiq::Coord::CancellationToken& token) override;
    bool IsRunningOnMainThread() const noexcept override;
    bool CheckRunningOnMainThread(bool throwOnMismatch) override;

  private:
    void RunMainLoopAsync(const Lumiq::Coord::CancellationToken& token);
    void PumpEdsdkEventsAsync(Canon::Threading::ILockingStrategy& strategy,
                              const Lumiq::Coord::CancellationToken& token);
    void ReportRunLoopWakeUps(const EDSDKLib::Utils::MacOsHelper::RunLoopPumpResult& result);

    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
    std::shared_ptr<Canon::Threading::ILockingStrategyFactory> lockingStrategyFactory_;
    std::shared_ptr<Canon::ICanonInFlightOperationTracker> tracker_;
    std::shared_ptr<Canon::IEdsdkPlatformInfo> platformInfo_;
    std::shared_ptr<Canon::IEdsdkRunState> runState_;
    std::shared_ptr<IVersionLogger> versionLogger_;
    Lumiq::Log::Logger logger_;
    const std::int32_t mainThreadId_;
    const Lumiq::Coord::IMonotonicClock& clock_;
    Pump pump_;

    Lumiq::Coord::Channel<Item> queue_;
    Lumiq::Coord::CancellationTokenSource stopSource_;
    // Cancelled by RequestStop or the application-stopped signal; set once in the constructor.
    Lumiq::Coord::CancellationTokenSource loopSource_;
    std::atomic<bool> stopRequested_{false};

    // Touched only by the loop.
    std::int64_t windowStart_;
    std::int64_t stillWaitingCount_ = 0;
};

}  // namespace Lumiqhost::Infrastructure::MainLoop
