#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "base/host/BackgroundWorker.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "sdk/Canon/CanonOperationQueue.hpp"
#include "sdk/Canon/ICanonExecutorThreadValidator.hpp"
#include "sdk/Canon/ICanonInFlightOperationTracker.hpp"
#include "sdk/Canon/IEdsdkPlatformInfo.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"
#include "sdk/Canon/Threading/ILockingStrategyFactory.hpp"

namespace Lumiqhost::Canon {

// Owns the executor thread "CanonExecutorWorker": claims it as the executor thread (once per process;
// a second worker fails with "CanonExecutorWorker is already running."), then takes the items of the
// executor queue one at a time, in order, and runs each under the EDSDK lock. Off macOS the loop
// would also let the SDK deliver its events (`edsGetEvent`, under the lock); with the fixed macOS
// platform it never does.
//
// However its loop ends (stop token, or a failure), it closes the executor queue, so that no caller
// waits for an item that will never run, and asks the application to stop. A running SDK call is
// never interrupted: the stop token ends only waits.
class CanonExecutorWorker final : public Lumiq::Host::BackgroundWorker {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.CanonExecutorWorker";
    static constexpr const char* kThreadName = "CanonExecutorWorker";

    CanonExecutorWorker(std::shared_ptr<CanonOperationQueue> queue,
                        std::shared_ptr<ICanonInFlightOperationTracker> tracker,
                        std::shared_ptr<ICanonExecutorThreadValidatorSetter> executorThreadValidatorSetter,
                        std::shared_ptr<Threading::ILockingStrategyFactory> lockingStrategyFactory,
                        std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                        std::shared_ptr<IEdsdkPlatformInfo> platformInfo,
                        std::shared_ptr<IEdsdkRunState> runState, std::function<std::uint32_t()> edsGetEvent,
                        const Lumiq::Log::LoggerFactory& loggerFactory);

  protected:
    void ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) override;

  private:
    void ServiceLoopAsync(const Lumiq::Coord::CancellationToken& stoppingToken);
    void ProcessEventsAsync(const Lumiq::Coord::CancellationToken& stoppingToken);

    const std::shared_ptr<CanonOperationQueue> queue_;
    const std::shared_ptr<ICanonInFlightOperationTracker> tracker_;
    const std::shared_ptr<ICanonExecutorThreadValidatorSetter> executorThreadValidatorSetter_;
    const std::shared_ptr<Threading::ILockingStrategyFactory> lockingStrategyFactory_;
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
    const std::shared_ptr<IEdsdkPlatformInfo> platformInfo_;
    const std::shared_ptr<IEdsdkRunState> runState_;
    const std::function<std::uint32_t()> edsGetEvent_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon
