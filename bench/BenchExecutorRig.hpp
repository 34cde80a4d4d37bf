/*
 * Builds the parts a bench needs to run operations on the executor thread, so that each bench does
 * not repeat the wiring. Callers submit work through the queue, which the worker receives as its
 * source; both share one tracker, one validator and one locking factory. The worker has been
 * started by the time the constructor returns, so work can be queued at once, and StopAsync on it
 * is left to the code that holds the rig.
 */
#pragma once
// The executor road of the benchmarks: the real operation queue, SDK lock, in-flight tracker and executor
// worker, with no main loop behind them (a main-thread operation is refused). Started on construction;
// the owner stops the worker.

#include <memory>
#include <stdexcept>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/log/LoggerFactory.hpp"
#include "sdk/Canon/CanonExecutorThreadValidator.hpp"
#include "sdk/Canon/CanonExecutorWorker.hpp"
#include "sdk/Canon/CanonInFlightOperationTracker.hpp"
#include "sdk/Canon/CanonOperationQueue.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Canon/Threading/EdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/LockingStrategyFactory.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopOperationQueue.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopThreadValidator.hpp"

namespace Lumiqhost::Bench {

// One object fills both main loop roles, which is why the queue's constructor receives it twice.
class NoMainLoop final : public Infrastructure::MainLoop::IMainLoopOperationQueue,
                         public Infrastructure::MainLoop::IMainLoopThreadValidator {
  public:
    // Throwing makes a bench that needs the main loop fail at this call, as nothing would ever run
    // the item.
    void EnqueueCanonOperationToRunOnMainLoopAsync(Item, const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("no main loop in this bench");
    }
    // The answer is the same on each thread, the process's main thread included.
    bool IsRunningOnMainThread() const noexcept override { return false; }
    bool CheckRunningOnMainThread(bool) override { return false; }
};

struct BenchExecutorRig {
    // The default member initializers below have run before this body starts, so the shared parts
    // already exist here.
    explicit BenchExecutorRig(const Lumiq::Log::LoggerFactory& loggers) {
        queue = std::make_shared<Canon::CanonOperationQueue>(validator, mainLoop, mainLoop, lockingFactory,
                                                             tracker, loggers);
        executor = std::make_shared<Canon::CanonExecutorWorker>(
            queue, tracker, validator, lockingFactory, lifetime, std::make_shared<Canon::EdsdkPlatformInfo>(),
            std::make_shared<Canon::EdsdkRunState>(), nullptr, loggers);
        // Comes last, once the queue and the worker are fully built.
        executor->StartAsync(Lumiq::Coord::CancellationToken::None());
    }

    // Must stay declared before the locking factory, whose initializer reads it; members are
    // initialized in the order of declaration.
    std::shared_ptr<Canon::Threading::EdSdkThreadSynchronization> synchronization =
        std::make_shared<Canon::Threading::EdSdkThreadSynchronization>();
    std::shared_ptr<Canon::Threading::LockingStrategyFactory> lockingFactory =
        std::make_shared<Canon::Threading::LockingStrategyFactory>(synchronization);
    std::shared_ptr<Canon::CanonInFlightOperationTracker> tracker =
        std::make_shared<Canon::CanonInFlightOperationTracker>(
            Lumiq::Coord::SystemMonotonicClock::Instance());
    std::shared_ptr<Canon::CanonExecutorThreadValidator> validator =
        std::make_shared<Canon::CanonExecutorThreadValidator>();
    std::shared_ptr<NoMainLoop> mainLoop = std::make_shared<NoMainLoop>();
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime =
        std::make_shared<Lumiq::Host::ApplicationLifetime>();
    // The queue and the worker stay null until the constructor body fills them. Being declared
    // last, they are the first references the rig gives up when it is destroyed.
    std::shared_ptr<Canon::CanonOperationQueue> queue;
    std::shared_ptr<Canon::CanonExecutorWorker> executor;
};

}  // namespace Lumiqhost::Bench
