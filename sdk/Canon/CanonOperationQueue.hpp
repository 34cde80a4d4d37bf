#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/Channel.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "sdk/Canon/CanonOperationContext.hpp"
#include "sdk/Canon/ICanonExecutorThreadValidator.hpp"
#include "sdk/Canon/ICanonInFlightOperationTracker.hpp"
#include "sdk/Canon/ICanonOperationItem.hpp"
#include "sdk/Canon/ICanonOperationQueue.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"
#include "sdk/Canon/Threading/ILockingStrategyFactory.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopOperationQueue.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopThreadValidator.hpp"

namespace Lumiqhost::Canon {

// The operation queue (one per process). Executor-thread operations go through the executor queue, an
// unbounded channel with any number of writers and one reader, the executor worker; an operation asked
// for from the executor thread itself runs inline there, still under the EDSDK lock. Main-thread
// operations first write a marker to the executor queue, then go to the main loop's queue (or run
// inline when already on the main thread). The queue itself logs nothing.
//
// Once the executor's loop has ended it closes the executor queue (CloseExecutorQueue): the items still
// in it are completed as cancelled, and later executor-thread calls get a
// CanonOperationQueueClosedException at once. A main-thread operation then skips its marker and still
// goes to the main loop, which runs the SDK stop and clean-up during shutdown.
//
// While the run state's shutdown latch is set, every form called from a thread the shutdown does not
// need (see CanonSdkWorkScope; a CameraLayer thread only until the SDK has stopped) queues nothing and
// gives a failed result at once: message "EDSDK is shutting down: <operation name> was not run.", code
// EDS_ERR_OPERATION_CANCELLED. A queue made without a run state refuses nothing.
class CanonOperationQueue final : public ICanonOperationQueue {
  public:
    using Item = std::shared_ptr<ICanonOperationItem<CanonOperationContext<>>>;

    // The data type of the untyped forms; never set or read.
    struct EmptyData {};

    // Stands in the executor queue for a main-thread operation. The executor completes it at once: no
    // lock, no tracker record, no SDK call, no wait for the item it refers to.
    class WaitForOtherCanonOperationItem final : public ICanonOperationItem<CanonOperationContext<>> {
      public:
        explicit WaitForOtherCanonOperationItem(Item other) : other_(std::move(other)) {}
        void ExecuteWithLockingAsync(const Lumiq::Coord::CancellationToken&) override {}
        void Abandon() noexcept override {}

      private:
        Item other_;
    };

    CanonOperationQueue(
        std::shared_ptr<ICanonExecutorThreadValidator> executorThreadValidator,
        std::shared_ptr<Infrastructure::MainLoop::IMainLoopThreadValidator> mainLoopThreadValidator,
        std::shared_ptr<Infrastructure::MainLoop::IMainLoopOperationQueue> mainLoopOperationQueue,
        std::shared_ptr<Threading::ILockingStrategyFactory> lockingStrategyFactory,
        std::shared_ptr<ICanonInFlightOperationTracker> tracker,
        const Lumiq::Log::LoggerFactory& loggerFactory,
        std::shared_ptr<const IEdsdkRunState> runState = nullptr);

    using ICanonOperationQueue::ExecuteOperationAsync;

    CanonOperationResult<> ExecuteOperationAsync(std::function<bool(CanonOperationContext<>&)> canonAction,
                                                 const Lumiq::Coord::CancellationToken& token,
                                                 std::string_view operationName) override;
    CanonOperationResult<> ExecuteOperationAsync(std::function<bool(CanonOperationContext<>&)> canonAction,
                                                 const ExecutionOptions& options,
                                                 const Lumiq::Coord::CancellationToken& token,
                                                 std::string_view operationName) override;

    // For the executor worker only. Waits for the next item in the order written; the token ends the
    // wait with OperationCanceledException, a closed queue with ChannelClosedException.
    Item GetNextOperationAsync(const Lumiq::Coord::CancellationToken& token);
    // The same, waiting at most `timeout`: nullopt when it ran out.
    std::optional<Item> GetNextOperationAsync(std::chrono::nanoseconds timeout,
                                              const Lumiq::Coord::CancellationToken& token);

    // Called by the executor worker when its loop has ended; `ownerStoppingToken` is the worker's
    // stopping token, carried by the CanonOperationQueueClosedException of later callers.
    void CloseExecutorQueue(const Lumiq::Coord::CancellationToken& ownerStoppingToken) noexcept;

    // Items waiting in the executor queue right now.
    std::size_t PendingExecutorItemCount() const { return executorQueue_.Count(); }

  protected:
    bool ExecuteOperationInternalAsync(std::shared_ptr<CanonOperationContext<>> context,
                                       std::function<bool(CanonOperationContext<>&)> operation,
                                       const ExecutionOptions& options,
                                       const Lumiq::Coord::CancellationToken& token,
                                       std::string_view operationName) override;

  private:
    // Whether the calling thread's work is still taken while the shutdown latch is set.
    bool TakenDuringShutdown() const;
    // Throws CanonOperationQueueClosedException once the executor queue is closed.
    void WriteToExecutorQueue(Item item, const Lumiq::Coord::CancellationToken& token);
    // The marker of a main-thread operation; a closed executor queue is no reason to refuse it.
    void WriteMarkerToExecutorQueue(Item item, const Lumiq::Coord::CancellationToken& token);

    const std::shared_ptr<ICanonExecutorThreadValidator> executorThreadValidator_;
    const std::shared_ptr<Infrastructure::MainLoop::IMainLoopThreadValidator> mainLoopThreadValidator_;
    const std::shared_ptr<Infrastructure::MainLoop::IMainLoopOperationQueue> mainLoopOperationQueue_;
    const std::shared_ptr<Threading::ILockingStrategyFactory> lockingStrategyFactory_;
    const std::shared_ptr<ICanonInFlightOperationTracker> tracker_;
    const std::shared_ptr<const IEdsdkRunState> runState_;
    const Lumiq::Log::Logger itemLogger_;
    Lumiq::Coord::Channel<Item> executorQueue_;
    mutable std::mutex closedByMutex_;
    Lumiq::Coord::CancellationToken closedBy_;  // guarded by closedByMutex_; set before the queue closes
};

}  // namespace Lumiqhost::Canon
