/*
 * Starts and stops the SDK and releases its references, all through functions handed to the
 * operation queue. Start and terminate also update the shared run state and then hold the calling
 * thread for configured pauses, whereas the release calls do neither. Terminate is the delicate
 * path: the run state changes before the call is queued, and an atomic claim shared by the queued
 * function and the caller's exception path settles whether that change stands. The queued
 * functions capture copies of what they need, not the operation object.
 */
#include "camera/Canon/Operations/CanonSdkLifecycleOperation.hpp"

#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/coord/Sleep.hpp"
#include "camera/Canon/Operations/Impl/OperationTrace.hpp"
#include "camera/Canon/Values/Event/EdsObjectEventHelper.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Canon::Operations {

namespace {

using EDSDKLib::EDSDK;
using EDSDKLib::Utils::ErrorMapping;
using Impl::OperationTrace;

// Evaluated once in the constructor; the resulting options are then shared by the start, the
// terminate call and the clean-up, so all three run on the same kind of thread.
ExecutionOptions OptionsFor(const IEdsdkPlatformInfo& platformInfo) {
    ExecutionOptions options;
    options.RunOnThread = platformInfo.OsPlatform() == EDSDKLib::OsPlatform::Osx
                              ? ExecutionOptions::RunThread::MainThread
                              : ExecutionOptions::RunThread::ExecutorThread;
    return options;
}

// The start's and the terminate's ending: an SDK error is also logged as Error.
bool Conclude(CanonOperationContext<>& context, std::uint32_t error, const Lumiq::Log::Logger& logger) {
    if (error != 0) {
        logger.Error(" Failed Error: {Error}", ErrorMapping::ToErrorName(error));
    }
    return OperationTrace::Conclude(context, error);
}

// Who ran a terminate call: nobody yet, its queued function, or the caller's exception path.
enum class TerminateClaim : int { Open = 0, RanByFunction = 1, AbandonedByCaller = 2 };

}  // namespace

CanonSdkLifecycleOperation::CanonSdkLifecycleOperation(
    std::shared_ptr<ICanonOperationQueue> queue,
    std::shared_ptr<EDSDKLib::Utils::IEdsdkPlatformCleanup> platformCleanup,
    std::shared_ptr<IEdsdkRunState> runState,
    std::shared_ptr<Events::Download::ICanonDownloadMonitor> downloadMonitor,
    const IEdsdkPlatformInfo& platformInfo, const Lumiq::Log::LoggerFactory& loggers,
    CanonSdkLifecyclePauses pauses, StopCameraDaemon stopCameraDaemon)
    : queue_(std::move(queue)),
      platformCleanup_(std::move(platformCleanup)),
      runState_(std::move(runState)),
      downloadMonitor_(std::move(downloadMonitor)),
      logger_(loggers.CreateLogger(kSourceContext)),
      options_(OptionsFor(platformInfo)),
      pauses_(pauses),
      stopCameraDaemon_(std::move(stopCameraDaemon)) {}

CanonOperationResult<> CanonSdkLifecycleOperation::EdsInitializeSdkAsync(
    const Lumiq::Coord::CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    CanonOperationResult<> result = queue_->ExecuteOperationAsync(
        [logger, stopCameraDaemon = stopCameraDaemon_](CanonOperationContext<>& context) {
            // Done in the same queued function as the start, so the daemon stop has returned
            // before EdsInitializeSDK is called.
            stopCameraDaemon(logger);
            context.Message = "EdsInitializeSDK";
            return Conclude(context, EDSDK::EdsInitializeSDK(), logger);
        },
        options_, token, "EdsInitializeSdkAsync");
    // The run state is set before the monitor is told, so whatever the monitor sets off already
    // finds the SDK marked as running. A failed start changes neither.
    if (result.IsSuccess()) {
        runState_->MarkSdkRunning();
        downloadMonitor_->NotifySdkStarted();
    }
    // The pause is taken on the calling thread, after a failed start as well.
    Lumiq::Coord::Sleep(pauses_.AfterStart, token);
    return result;
}

CanonOperationResult<> CanonSdkLifecycleOperation::EdsTerminateSdkAsync(
    const Lumiq::Coord::CancellationToken& token) {
    // Marked stopped before the call is even queued, so that code consulting the run state sees
    // the shutdown coming. The catch block takes this back if the call never ran.
    runState_->MarkSdkStopped();
    const Lumiq::Log::Logger logger = logger_;
    // Lives on the heap under shared ownership because the queued function may run after this
    // method has already thrown.
    auto claim = std::make_shared<std::atomic<TerminateClaim>>(TerminateClaim::Open);
    // Filled inside the try block and read after it. An exception leaves the method, so it has a
    // value wherever it is dereferenced.
    std::optional<CanonOperationResult<>> terminated;
    try {
        terminated = queue_->ExecuteOperationAsync(
            [logger, claim](CanonOperationContext<>& context) {
                TerminateClaim open = TerminateClaim::Open;
                // The swap succeeds for one side only. If the caller is cancelled while the
                // function still waits in the queue, the caller moves 0 to 2 and the function
                // later finds 2 and leaves the SDK alone. If the function starts first, it moves 0
                // to 1 and the caller's swap fails.
                if (!claim->compare_exchange_strong(open, TerminateClaim::RanByFunction)) {
                    context.Message = "EdsTerminateSDK abandoned by its caller";
                    return false;
                }
                context.Message = "EdsTerminateSDK";
                return Conclude(context, EDSDK::EdsTerminateSDK(), logger);
            },
            options_, token, "EdsTerminateSdkAsync");
    } catch (...) {
        TerminateClaim open = TerminateClaim::Open;
        // Losing the claim means the function has begun to terminate the SDK, so the run state
        // must stay stopped even though the caller did not wait for the outcome.
        if (claim->compare_exchange_strong(open, TerminateClaim::AbandonedByCaller)) {
            logger_.Warning("EdsTerminateSDK did not complete; treating the SDK as still running.");
            runState_->MarkSdkRunning();
        }
        throw;
    }
    // Reached after a failed terminate result too: only an exception skips the pauses and the
    // clean-up. By default the two pauses add 1000 + 3000 = 4000 ms.
    Lumiq::Coord::Sleep(pauses_.AfterTerminate, token);
    const std::shared_ptr<EDSDKLib::Utils::IEdsdkPlatformCleanup> cleanup = platformCleanup_;
    // Queued as a separate item so that the pause before it blocks the caller and not the thread
    // that runs queued functions.
    queue_->ExecuteOperationAsync(
        [cleanup](CanonOperationContext<>& context) {
            context.Message = "Platform cleanup";
            cleanup->PostTerminateCleanup();
            return OperationTrace::Succeed(context);
        },
        options_, token, "EdsTerminateSdkAsync");
    Lumiq::Coord::Sleep(pauses_.AfterCleanup, token);
    // The caller gets the terminate call's result; the clean-up's own result is not passed on.
    return *terminated;
}

// Judges success by the reference count left after the release. A remaining count of 1 fails when
// zeroRequired is set and succeeds otherwise; the reference has been released once in both cases.
CanonOperationResult<std::uint32_t> CanonSdkLifecycleOperation::ReleaseResourceAsync(
    EDSDKLib::EdsRef reference, std::string_view resourceName, const Lumiq::Coord::CancellationToken& token,
    bool zeroRequired) {
    const Lumiq::Log::Logger logger = logger_;
    // The name is copied into a string because the caller's view may be gone by the time the
    // function runs.
    return queue_->ExecuteOperationAsync<std::uint32_t>(
        [logger, reference, name = std::string(resourceName),
         zeroRequired](CanonOperationContext<std::uint32_t>& context) {
            context.Message += "ReleaseResource(" + name + ")";
            const std::uint32_t count = EDSDK::EdsRelease(reference);
            context.Data = count;
            if (!zeroRequired || count == 0) {
                return OperationTrace::Succeed(context);
            }
            logger.Error("Failed to release resource {ResourceName} RefCount: {RefCount}", name, count);
            context.Message += " RefCount: " + std::to_string(count);
            // A leftover count is not an SDK error, so the code stays 0 and the message carries
            // the count.
            context.EdsError = 0;
            return false;
        },
        token, "ReleaseResourceAsync");
}

// Gives up an object event without downloading it. Success depends on the cancel step alone: the
// remaining reference count is reported but, unlike in ReleaseResourceAsync, never fails the call.
CanonOperationResult<std::uint32_t> CanonSdkLifecycleOperation::DiscardObjectEventRefAsync(
    EDSDKLib::EdsRef objectReference, std::uint32_t objectEventCode,
    const Lumiq::Coord::CancellationToken& token) {
    const Lumiq::Log::Logger logger = logger_;
    return queue_->ExecuteOperationAsync<std::uint32_t>(
        [logger, objectReference, objectEventCode](CanonOperationContext<std::uint32_t>& context) {
            context.Message += fmt::format("DiscardObjectEventRef(Event=0x{:X})", objectEventCode);
            bool succeeded = true;
            // Only transfer requests have a download to cancel. This must come before the release,
            // since it still uses the reference.
            if (Values::Event::EdsObjectEventHelper::IsTransferRequest(objectEventCode)) {
                const std::uint32_t error = EDSDK::EdsDownloadCancel(objectReference);
                if (error != 0) {
                    const std::string name = ErrorMapping::ToErrorName(error);
                    logger.Error(
                        "EdsDownloadCancel failed while discarding object event. ObjectRef={ObjectRef}, "
                        "EventCode=0x{EventCode:X}, Error={Error}",
                        reinterpret_cast<std::uintptr_t>(objectReference), objectEventCode, name);
                    context.Message += " EdsDownloadCancel Error: " + name;
                    context.EdsError = error;
                    succeeded = false;
                }
            }
            // Runs even when the cancel failed; returning early there would leave the reference
            // unreleased.
            const std::uint32_t count = EDSDK::EdsRelease(objectReference);
            context.Data = count;
            context.Message += " EdsRelease RefCount=" + std::to_string(count);
            return succeeded;
        },
        token, "DiscardObjectEventRefAsync");
}

}  // namespace Lumiqhost::Canon::Operations
