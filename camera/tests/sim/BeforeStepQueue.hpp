#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Tests::Sim {

// Passes every operation to the real queue, but runs `hook` on the caller's thread once, just before the
// `step`-th operation named `name` (counted from 1) is handed on: after its function was made, before it
// runs. So a test slips something (a clear, a release) in between an operation's queueing and its run.
// Any thread; the hook runs once.
class BeforeStepQueue final : public Canon::ICanonOperationQueue {
  public:
    BeforeStepQueue(std::shared_ptr<Canon::ICanonOperationQueue> real, std::string name, int step,
                    std::function<void()> hook)
        : real_(std::move(real)), name_(std::move(name)), step_(step), hook_(std::move(hook)) {}

    Canon::CanonOperationResult<> ExecuteOperationAsync(
        std::function<bool(Canon::CanonOperationContext<>&)> action,
        const Lumiq::Coord::CancellationToken& token, std::string_view name) override {
        BeforeHandingOn(name);
        return real_->ExecuteOperationAsync(std::move(action), token, name);
    }
    Canon::CanonOperationResult<> ExecuteOperationAsync(
        std::function<bool(Canon::CanonOperationContext<>&)> action, const Canon::ExecutionOptions& options,
        const Lumiq::Coord::CancellationToken& token, std::string_view name) override {
        BeforeHandingOn(name);
        return real_->ExecuteOperationAsync(std::move(action), options, token, name);
    }

    bool HookRan() const {
        std::lock_guard lock(mutex_);
        return ran_;
    }

  protected:
    bool ExecuteOperationInternalAsync(std::shared_ptr<Canon::CanonOperationContext<>> context,
                                       std::function<bool(Canon::CanonOperationContext<>&)> operation,
                                       const Canon::ExecutionOptions& options,
                                       const Lumiq::Coord::CancellationToken& token,
                                       std::string_view name) override {
        BeforeHandingOn(name);
        return real_
            ->ExecuteOperationAsync(
                [context, operation](Canon::CanonOperationContext<>&) { return operation(*context); },
                options, token, name)
            .IsSuccess();
    }

  private:
    void BeforeHandingOn(std::string_view name) {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            if (name != name_ || ran_ || ++seen_ != step_) {
                return;
            }
            ran_ = true;
            hook = std::move(hook_);
        }
        hook();
    }

    const std::shared_ptr<Canon::ICanonOperationQueue> real_;
    const std::string name_;
    const int step_;
    mutable std::mutex mutex_;
    std::function<void()> hook_;  // guarded by mutex_
    int seen_ = 0;                // guarded by mutex_
    bool ran_ = false;            // guarded by mutex_
};

}  // namespace Lumiqhost::Tests::Sim
