#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/Completion.hpp"
#include "base/coord/FifoLock.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ScopeExit.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/log/Logger.hpp"
#include "sdk/Canon/CanonOperationContext.hpp"
#include "sdk/Canon/ICanonInFlightOperationTracker.hpp"
#include "sdk/Canon/ICanonOperationItem.hpp"
#include "sdk/Canon/Threading/ILockingStrategy.hpp"

namespace Lumiqhost::Canon {

// One queued run of an operation's function over its own context. Shared between the caller, who waits
// for the verdict (WaitAsync), and the thread that runs it (ExecuteWithLockingAsync); whoever finishes
// first, the other still holds a valid item, so the function may keep writing its context after its
// caller gave up.
//
// The function runs at most once, under the EDSDK lock, and never after its caller stopped waiting
// (tested when the item is taken and again once the lock is held). A running function is never
// interrupted.
template <class TContext>
class CanonOperationItem final : public ICanonOperationItem<CanonOperationContext<>> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.CanonOperationItem";

    CanonOperationItem(std::shared_ptr<TContext> context, std::function<bool(TContext&)> operation,
                       std::unique_ptr<Threading::ILockingStrategy> lockingStrategy,
                       std::shared_ptr<ICanonInFlightOperationTracker> tracker, std::string operationName,
                       Lumiq::Log::Logger logger)
        : context_(std::move(context)),
          operation_(std::move(operation)),
          lockingStrategy_(std::move(lockingStrategy)),
          tracker_(std::move(tracker)),
          operationName_(std::move(operationName)),
          logger_(std::move(logger)) {}

    bool HasCallerStoppedWaiting() const noexcept { return stoppedWaiting_.load(std::memory_order_acquire); }

    void ExecuteWithLockingAsync(const Lumiq::Coord::CancellationToken& token) override {
        if (HasCallerStoppedWaiting()) {
            Skip();
            return;
        }
        if (claimed_.exchange(true, std::memory_order_acq_rel)) {
            return;
        }
        const std::int32_t threadId = Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId();
        tracker_->OperationQueued(operationName_, threadId);
        const Lumiq::Coord::ScopeExit finish([this, threadId] { tracker_->OperationFinished(threadId); });

        Lumiq::Coord::FifoLock::Releaser sdkLock;
        try {
            sdkLock = lockingStrategy_->AcquireAsync(token);
        } catch (const Lumiq::Coord::OperationCanceledException& canceled) {
            // The runner gave up (its stop token, or the caller's own token inline): the caller must not
            // wait for an item that nobody will run any more.
            completion_.TrySetCanceled(canceled.Token());
            throw;
        } catch (...) {
            Fail(std::current_exception());
            throw;
        }
        if (HasCallerStoppedWaiting()) {
            LogSkip();
            completion_.TrySetCanceled();
            return;
        }
        tracker_->OperationStarted(operationName_, threadId);
        Execute();
    }

    void Abandon() noexcept override { Skip(); }

    // Waits for the verdict on behalf of the caller: the verdict, or the function's exception re-raised
    // unchanged, or a cancellation. When the caller's token ends the wait first, the item is marked so
    // that it is skipped instead of run.
    bool WaitAsync(const Lumiq::Coord::CancellationToken& cancellationToken) {
        bool verdict = false;
        try {
            verdict = completion_.Wait(cancellationToken);
        } catch (const Lumiq::Coord::OperationCanceledException&) {
            if (cancellationToken.IsCancellationRequested()) {
                stoppedWaiting_.store(true, std::memory_order_release);
            }
            throw;
        }
        if (failure_) {
            // Moved out, so the exception object is released on the caller's thread only.
            std::exception_ptr failure = std::move(failure_);
            std::rethrow_exception(failure);
        }
        return verdict;
    }

  private:
    void Skip() noexcept {
        if (!claimed_.exchange(true, std::memory_order_acq_rel)) {
            LogSkip();
            completion_.TrySetCanceled();
        }
    }

    void LogSkip() const noexcept {
        logger_.Debug("Skipping EDSDK operation {OperationName}: its caller stopped waiting for it.",
                      operationName_);
    }

    // Runs the function (the lock is held) and completes the caller; nothing escapes.
    void Execute() noexcept {
        logger_.Debug("EDSDK operation start: {OperationName}", operationName_);
        std::exception_ptr failure;
        try {
            const bool verdict = operation_(*context_);
            completion_.TrySetResult(verdict);
            return;
        } catch (const Lumiq::Coord::OperationCanceledException& canceled) {
            logger_.Debug("CanonExecutionItem is cancelled. Exception: {Exception}:",
                          std::current_exception());
            completion_.TrySetCanceled(canceled.Token());
            return;
        } catch (...) {
            failure = std::current_exception();
        }
        logger_.Debug("CanonExecutionItem failed. Exception: {Exception}:", failure);
        Fail(std::move(failure));
    }

    // Hands the function's exception to the caller. It travels beside the completion (written before
    // the completion is set, taken by the caller after it), never inside it, so that the thread that
    // drops the item last cannot be the one that frees an exception object the caller is still using.
    void Fail(std::exception_ptr failure) noexcept {
        failure_ = std::move(failure);
        completion_.TrySetResult(false);
    }

    const std::shared_ptr<TContext> context_;
    const std::function<bool(TContext&)> operation_;
    const std::unique_ptr<Threading::ILockingStrategy> lockingStrategy_;
    const std::shared_ptr<ICanonInFlightOperationTracker> tracker_;
    const std::string operationName_;
    const Lumiq::Log::Logger logger_;
    Lumiq::Coord::Completion<bool> completion_;
    std::exception_ptr failure_;  // set once by the runner before completion_, taken by the waiter after it
    std::atomic<bool> stoppedWaiting_{false};
    std::atomic<bool> claimed_{false};
};

}  // namespace Lumiqhost::Canon
