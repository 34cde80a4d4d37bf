#include "sdk/Canon/CanonExecutorWorker.hpp"

#include <chrono>
#include <stdexcept>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "sdk/Canon/CanonInFlightOperationTrackerExtensions.hpp"

namespace Lumiqhost::Canon {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Coord::ThreadRegistry;

namespace {

// The longest wait for an item, so that the loop (and off macOS the event pump) runs at least this often.
constexpr std::chrono::milliseconds kItemWait{10};

}  // namespace

CanonExecutorWorker::CanonExecutorWorker(
    std::shared_ptr<CanonOperationQueue> queue, std::shared_ptr<ICanonInFlightOperationTracker> tracker,
    std::shared_ptr<ICanonExecutorThreadValidatorSetter> executorThreadValidatorSetter,
    std::shared_ptr<Threading::ILockingStrategyFactory> lockingStrategyFactory,
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
    std::shared_ptr<IEdsdkPlatformInfo> platformInfo, std::shared_ptr<IEdsdkRunState> runState,
    std::function<std::uint32_t()> edsGetEvent, const Lumiq::Log::LoggerFactory& loggerFactory)
    : Lumiq::Host::BackgroundWorker(kThreadName),
      queue_(std::move(queue)),
      tracker_(std::move(tracker)),
      executorThreadValidatorSetter_(std::move(executorThreadValidatorSetter)),
      lockingStrategyFactory_(std::move(lockingStrategyFactory)),
      applicationLifetime_(std::move(applicationLifetime)),
      platformInfo_(std::move(platformInfo)),
      runState_(std::move(runState)),
      edsGetEvent_(std::move(edsGetEvent)),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

void CanonExecutorWorker::ExecuteAsync(const CancellationToken& stoppingToken) {
    // The host's worker base already gives the body a dedicated thread of its own.
    ServiceLoopAsync(stoppingToken);
}

void CanonExecutorWorker::ServiceLoopAsync(const CancellationToken& stoppingToken) {
    if (!executorThreadValidatorSetter_->TryClaimExecutorThread(ThreadRegistry::CurrentManagedThreadId())) {
        throw std::logic_error("CanonExecutorWorker is already running.");
    }
    ThreadRegistry::SetCurrentThreadName(kThreadName);

    while (!stoppingToken.IsCancellationRequested()) {
        try {
            ProcessEventsAsync(stoppingToken);
            std::optional<CanonOperationQueue::Item> item =
                queue_->GetNextOperationAsync(kItemWait, stoppingToken);
            if (!item) {
                continue;  // the wait for an item ran out
            }
            ProcessEventsAsync(stoppingToken);
            (*item)->ExecuteWithLockingAsync(stoppingToken);
        } catch (const OperationCanceledException& canceled) {
            if (!stoppingToken.IsCancellationRequested()) {
                logger_.Error(std::current_exception(), "Error reading from channel in CanonExecutorWorker.");
                break;
            }
            logger_.Information("CanonExecutorWorker is canceled.");
        } catch (...) {
            logger_.Error(std::current_exception(), "Error reading from channel in CanonExecutorWorker.");
            break;
        }
    }

    logger_.Debug("CanonExecutorWorker is stopping. Stopping the application.");
    queue_->CloseExecutorQueue(stoppingToken);
    applicationLifetime_->StopApplication();
}

void CanonExecutorWorker::ProcessEventsAsync(const CancellationToken& stoppingToken) {
    if (platformInfo_->OsPlatform() == EDSDKLib::OsPlatform::Osx || !runState_->IsSdkRunning() ||
        !edsGetEvent_) {
        return;
    }
    Lumiq::Coord::FifoLock::Releaser sdkLock =
        lockingStrategyFactory_->Synchronization().SdkLock().Acquire(stoppingToken);
    RunTracked(*tracker_, "EdsGetEvent", [this] { return edsGetEvent_(); });
}

}  // namespace Lumiqhost::Canon
