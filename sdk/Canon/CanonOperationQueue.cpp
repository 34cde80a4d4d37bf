#include "sdk/Canon/CanonOperationQueue.hpp"

#include <string>
#include <utility>

#include "base/coord/ChannelClosedException.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/ArgumentOutOfRangeException.hpp"
#include "sdk/Canon/CanonOperationItem.hpp"
#include "sdk/Canon/CanonOperationQueueClosedException.hpp"
#include "sdk/Canon/CanonSdkWorkScope.hpp"

namespace Lumiqhost::Canon {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::ChannelClosedException;
using Lumiq::Coord::OperationCanceledException;

CanonOperationQueue::CanonOperationQueue(
    std::shared_ptr<ICanonExecutorThreadValidator> executorThreadValidator,
    std::shared_ptr<Infrastructure::MainLoop::IMainLoopThreadValidator> mainLoopThreadValidator,
    std::shared_ptr<Infrastructure::MainLoop::IMainLoopOperationQueue> mainLoopOperationQueue,
    std::shared_ptr<Threading::ILockingStrategyFactory> lockingStrategyFactory,
    std::shared_ptr<ICanonInFlightOperationTracker> tracker, const Lumiq::Log::LoggerFactory& loggerFactory,
    std::shared_ptr<const IEdsdkRunState> runState)
    : executorThreadValidator_(std::move(executorThreadValidator)),
      mainLoopThreadValidator_(std::move(mainLoopThreadValidator)),
      mainLoopOperationQueue_(std::move(mainLoopOperationQueue)),
      lockingStrategyFactory_(std::move(lockingStrategyFactory)),
      tracker_(std::move(tracker)),
      runState_(std::move(runState)),
      itemLogger_(loggerFactory.CreateLogger(CanonOperationItem<CanonOperationContext<>>::kSourceContext)) {}

CanonOperationResult<> CanonOperationQueue::ExecuteOperationAsync(
    std::function<bool(CanonOperationContext<>&)> canonAction, const CancellationToken& token,
    std::string_view operationName) {
    return ExecuteOperationAsync(std::move(canonAction), ExecutionOptions{}, token, operationName);
}

CanonOperationResult<> CanonOperationQueue::ExecuteOperationAsync(
    std::function<bool(CanonOperationContext<>&)> canonAction, const ExecutionOptions& options,
    const CancellationToken& token, std::string_view operationName) {
    auto context = std::make_shared<CanonOperationContext<EmptyData>>();
    const bool verdict =
        ExecuteOperationInternalAsync(context, std::move(canonAction), options, token, operationName);
    return CanonOperationResult<>(verdict, std::move(context->Message), context->EdsError);
}

bool CanonOperationQueue::ExecuteOperationInternalAsync(
    std::shared_ptr<CanonOperationContext<>> context, std::function<bool(CanonOperationContext<>&)> operation,
    const ExecutionOptions& options, const CancellationToken& token, std::string_view operationName) {
    using RunThread = ExecutionOptions::RunThread;
    if (options.RunOnThread != RunThread::ExecutorThread && options.RunOnThread != RunThread::MainThread) {
        throw ArgumentOutOfRangeException("RunOnThread", static_cast<std::int64_t>(options.RunOnThread),
                                          "Unsupported execution thread option.");
    }
    if (runState_ && runState_->IsShuttingDown() && !TakenDuringShutdown()) {
        context->Message += "EDSDK is shutting down: " + std::string(operationName) + " was not run.";
        context->EdsError = EDS_ERR_OPERATION_CANCELLED;
        return false;
    }
    auto item = std::make_shared<CanonOperationItem<CanonOperationContext<>>>(
        std::move(context), std::move(operation), lockingStrategyFactory_->Create(), tracker_,
        std::string(operationName), itemLogger_);

    if (options.RunOnThread == RunThread::ExecutorThread) {
        if (executorThreadValidator_->IsExecutorThread()) {
            token.ThrowIfCancellationRequested();
            item->ExecuteWithLockingAsync(token);
        } else {
            WriteToExecutorQueue(item, token);
        }
    } else {
        WriteMarkerToExecutorQueue(std::make_shared<WaitForOtherCanonOperationItem>(item), token);
        if (mainLoopThreadValidator_->IsRunningOnMainThread()) {
            token.ThrowIfCancellationRequested();
            item->ExecuteWithLockingAsync(token);
        } else {
            mainLoopOperationQueue_->EnqueueCanonOperationToRunOnMainLoopAsync(item, token);
        }
    }
    return item->WaitAsync(token);
}

bool CanonOperationQueue::TakenDuringShutdown() const {
    switch (CanonSdkWorkScope::Current()) {
        case CanonSdkWorkScope::Kind::Shutdown:
            return true;
        case CanonSdkWorkScope::Kind::CameraLayer:
            return runState_->IsSdkRunning();
        default:
            return false;
    }
}

void CanonOperationQueue::WriteToExecutorQueue(Item item, const CancellationToken& token) {
    try {
        executorQueue_.Write(std::move(item), token);
    } catch (const ChannelClosedException&) {
        // The executor has ended: nobody would ever run the item.
        std::lock_guard lock(closedByMutex_);
        throw CanonOperationQueueClosedException(closedBy_);
    }
}

void CanonOperationQueue::WriteMarkerToExecutorQueue(Item item, const CancellationToken& token) {
    try {
        executorQueue_.Write(std::move(item), token);
    } catch (const ChannelClosedException&) {
        // The executor has ended, so there is nothing left for the marker to hold back; the main loop
        // still runs the operation (the SDK stop and clean-up queued during shutdown).
    }
}

CanonOperationQueue::Item CanonOperationQueue::GetNextOperationAsync(const CancellationToken& token) {
    return executorQueue_.Read(token);
}

std::optional<CanonOperationQueue::Item> CanonOperationQueue::GetNextOperationAsync(
    std::chrono::nanoseconds timeout, const CancellationToken& token) {
    return executorQueue_.TryReadFor(timeout, token);
}

void CanonOperationQueue::CloseExecutorQueue(const CancellationToken& ownerStoppingToken) noexcept {
    {
        std::lock_guard lock(closedByMutex_);
        closedBy_ = ownerStoppingToken;
    }
    std::vector<Item> stranded;
    try {
        stranded = executorQueue_.Close();
    } catch (...) {
        return;
    }
    for (const Item& item : stranded) {
        item->Abandon();
    }
}

}  // namespace Lumiqhost::Canon
