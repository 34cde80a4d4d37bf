#pragma once

#include <chrono>
#include <memory>

#include "base/coord/FifoLock.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"
#include "camera/Canon/Events/ICanonEventProcessingWaiter.hpp"
#include "camera/Canon/ICanonSdkShutdownSequence.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"

namespace Lumiqhost::Canon {

// The limits of one shutdown run.
struct CanonSdkShutdownLimits {
    std::chrono::milliseconds DownloadTimeout{5000};
    std::chrono::milliseconds EventDrainTimeout{3000};
    std::chrono::milliseconds EventQuietPeriod{500};
};

// The SDK shutdown sequence (see ICanonSdkShutdownSequence). Runs are serialised by one FIFO lock taken
// with the caller's token. A run that finds the SDK not running but the store still initialised (a
// terminate ran after its caller gave up) queues no second terminate: it clears the store, which then
// makes no SDK call, and skips. The cancel sets the download monitor's latch, so a file announced during
// the run never starts a transfer. A run that starts sets the run state's shutdown latch and marks its
// thread as the shutdown's own (CanonSdkWorkScope), so the queue refuses all other SDK work until
// the process ends (a stop command's run lifts the latch when it ends). The cancel, drain and release
// steps each run whatever happened before; the first error of the three is raised once the terminate
// and the clear have run. Stateless between runs apart from the lock; one shared instance.
class CanonSdkShutdownSequence final : public ICanonSdkShutdownSequence {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.CanonSdkShutdownSequence";
    static constexpr const char* kNotInitializedMessage = "EDSDK is not initialized.";

    CanonSdkShutdownSequence(std::shared_ptr<Operations::ICanonSdkLifecycleOperation> lifecycle,
                             std::shared_ptr<State::ICanonStateStore> stateStore,
                             std::shared_ptr<IEdsdkRunState> runState,
                             std::shared_ptr<Events::ICanonEventProcessingWaiter> eventWaiter,
                             std::shared_ptr<Events::Download::ICanonDownloadMonitor> downloadMonitor,
                             const Lumiq::Log::LoggerFactory& loggerFactory,
                             CanonSdkShutdownLimits limits = CanonSdkShutdownLimits());

    CanonOperationResult<> TerminateAsync(CanonSdkShutdownTrigger trigger,
                                          const Lumiq::Coord::CancellationToken& token) override;

  private:
    CanonOperationResult<> Skip(CanonSdkShutdownTrigger trigger) const;
    void ClearStore(const Lumiq::Coord::CancellationToken& token) const;

    const std::shared_ptr<Operations::ICanonSdkLifecycleOperation> lifecycle_;
    const std::shared_ptr<State::ICanonStateStore> stateStore_;
    const std::shared_ptr<IEdsdkRunState> runState_;
    const std::shared_ptr<Events::ICanonEventProcessingWaiter> eventWaiter_;
    const std::shared_ptr<Events::Download::ICanonDownloadMonitor> downloadMonitor_;
    const Lumiq::Log::Logger logger_;
    const CanonSdkShutdownLimits limits_;
    Lumiq::Coord::FifoLock runLock_;
};

}  // namespace Lumiqhost::Canon
