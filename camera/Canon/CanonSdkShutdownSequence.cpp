/*
 * Stops the SDK in a fixed order: cancel and await downloads, drain events, release camera
 * references, terminate, then clear the state store. Control enters through the terminate call,
 * which takes the run lock first and asks the run state second, so a caller that waited behind
 * another run acts on what that run left. Errors of the steps before the terminate are kept aside
 * and raised at the end, while the terminate's own result is what the caller gets back.
 */
#include "camera/Canon/CanonSdkShutdownSequence.hpp"

#include <exception>
#include <utility>

#include "base/coord/ScopeExit.hpp"
#include "sdk/Canon/CanonSdkWorkScope.hpp"

namespace Lumiqhost::Canon {

namespace {

// Keeps the fraction for the log lines: 500 ms gives 0.5, where a cast to whole seconds would give
// 0.
double Seconds(std::chrono::milliseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

CanonSdkShutdownSequence::CanonSdkShutdownSequence(
    std::shared_ptr<Operations::ICanonSdkLifecycleOperation> lifecycle,
    std::shared_ptr<State::ICanonStateStore> stateStore, std::shared_ptr<IEdsdkRunState> runState,
    std::shared_ptr<Events::ICanonEventProcessingWaiter> eventWaiter,
    std::shared_ptr<Events::Download::ICanonDownloadMonitor> downloadMonitor,
    const Lumiq::Log::LoggerFactory& loggerFactory, CanonSdkShutdownLimits limits)
    : lifecycle_(std::move(lifecycle)),
      stateStore_(std::move(stateStore)),
      runState_(std::move(runState)),
      eventWaiter_(std::move(eventWaiter)),
      downloadMonitor_(std::move(downloadMonitor)),
      logger_(loggerFactory.CreateLogger(kSourceContext)),
      limits_(limits) {}

// Serves both an SDK that was never started and one that an earlier run already stopped; the
// message does not tell the two apart.
CanonOperationResult<> CanonSdkShutdownSequence::Skip(CanonSdkShutdownTrigger trigger) const {
    logger_.Information("EDSDK shutdown sequence ({Trigger}) skipped: SDK is not initialized.", trigger);
    return CanonOperationResult<>(true, kNotInitializedMessage, 0);
}

// Swallows every exception, a cancellation included, so a failed clear cannot replace the
// terminate's result or the error held back by the caller.
void CanonSdkShutdownSequence::ClearStore(const Lumiq::Coord::CancellationToken& token) const {
    logger_.Debug("EDSDK shutdown: clearing state store...");
    try {
        stateStore_->TerminateAsync(token);
    } catch (...) {
        logger_.Warning(std::current_exception(),
                        "Clearing the state store after EDSDK shutdown did not complete cleanly.");
    }
}

CanonOperationResult<> CanonSdkShutdownSequence::TerminateAsync(
    CanonSdkShutdownTrigger trigger, const Lumiq::Coord::CancellationToken& token) {
    // Held until the method returns or throws. A cancellation while waiting here leaves before the
    // shutdown latch is set, so there is nothing to undo.
    const Lumiq::Coord::FifoLock::Releaser turn = runLock_.Acquire(token);
    if (!runState_->IsSdkRunning()) {
        if (stateStore_->IsSdkInitialized()) {
            // A terminate already ran (its caller gave up waiting): only the store is left to clear, and
            // with the SDK stopped that clear makes no SDK call.
            ClearStore(token);
        }
        return Skip(trigger);
    }

    // From here on the queue takes SDK work only from this thread: requests, the keep-alive and late
    // event work are refused rather than run against an SDK that is stopping. After a stop command the
    // SDK may be started again; the process shutdown keeps the latch to the end.
    runState_->BeginShutdown();
    const CanonSdkWorkScope ownWork(CanonSdkWorkScope::Kind::Shutdown);
    // Runs on a throw as well as on a return. Being declared last, it is destroyed before the
    // thread mark and the lock, so the latch is lifted before a waiting run can enter and set it
    // again.
    const Lumiq::Coord::ScopeExit lift([this, trigger] {
        if (trigger == CanonSdkShutdownTrigger::StopCommand) {
            runState_->EndShutdown();
        }
    });
    const auto started = std::chrono::steady_clock::now();
    logger_.Information("EDSDK shutdown sequence ({Trigger}) starting.", trigger);
    std::exception_ptr heldBack;
    // Must be called from inside a catch block, because it reads the exception being handled. A
    // second error leaves the first one in place.
    const auto holdFirst = [&heldBack] {
        if (!heldBack) {
            heldBack = std::current_exception();
        }
    };

    logger_.Debug("EDSDK shutdown: cancelling downloads (timeout {TimeoutSeconds}s)...",
                  Seconds(limits_.DownloadTimeout));
    try {
        downloadMonitor_->RequestCancellationUntilSdkStart();
        downloadMonitor_->WaitForAllDownloadsCompletionAsync(limits_.DownloadTimeout, token);
    } catch (...) {
        holdFirst();
    }

    logger_.Debug("EDSDK shutdown: draining events (timeout {TimeoutSeconds}s)...",
                  Seconds(limits_.EventDrainTimeout));
    // The drain comes before the release of camera references because event processing gives back
    // object references of its own and still uses the cameras.
    try {
        eventWaiter_->WaitForEventProcessingCoreAsync(Values::Event::CanonEventKind::All, nullptr,
                                                      limits_.EventDrainTimeout, limits_.EventQuietPeriod,
                                                      token);
    } catch (...) {
        holdFirst();
    }

    logger_.Debug("EDSDK shutdown: releasing camera references...");
    try {
        stateStore_->ReleaseResourcesAsync(token);
    } catch (...) {
        holdFirst();
    }

    logger_.Debug("EDSDK shutdown: calling EdsTerminateSDK...");
    // Not guarded like the steps above: a throw here leaves at once, before the clear. If the
    // terminate still runs later, the next call finds the SDK stopped and the store initialised,
    // and clears it then.
    CanonOperationResult<> terminated = lifecycle_->EdsTerminateSdkAsync(token);

    ClearStore(token);
    // Raised after the clear so that an early error does not keep the SDK running; the terminate's
    // result is then dropped and neither closing line below is logged.
    if (heldBack) {
        std::rethrow_exception(heldBack);
    }

    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    if (terminated.IsFailure()) {
        logger_.Warning("EDSDK shutdown sequence ({Trigger}) failed after {ElapsedMs}ms: {Message}", trigger,
                        static_cast<std::int64_t>(elapsedMs), terminated.Message());
    } else {
        logger_.Information("EDSDK shutdown sequence ({Trigger}) completed in {ElapsedMs}ms. {Message}",
                            trigger, static_cast<std::int64_t>(elapsedMs), terminated.Message());
    }
    return terminated;
}

}  // namespace Lumiqhost::Canon
