#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "sdk/Canon/ICanonOperationQueue.hpp"

namespace Lumiqhost::Canon::Testing {

// Passes every operation to the real queue, but runs `hook` on the caller's thread once, at the `step`-th
// operation named `name` (counted from 1): before it is handed on (its function made, not yet run), or
// after it ran (before its caller sees the result). So a test slips something (a clear, a release) in
// between an operation's queueing and its run, or between its run and what its caller does next.
// Any thread; the hook runs once.
class StepHookQueue final : public Canon::ICanonOperationQueue {
  public:
    enum class At { BeforeQueueing, AfterRun };

    StepHookQueue(std::shared_ptr<Canon::ICanonOperationQueue> real, std::string name, int step,
                  std::function<void()> hook, At at = At::BeforeQueueing)
        : real_(std::move(real)), name_(std::move(name)), step_(step), at_(at), hook_(std::move(hook)) {}

    Canon::CanonOperationResult<> ExecuteOperationAsync(
        std::function<bool(Canon::CanonOperationContext<>&)> action,
        const Lumiq::Coord::CancellationToken& token, std::string_view name) override {
        return Around(name, [&] { return real_->ExecuteOperationAsync(std::move(action), token, name); });
    }
    Canon::CanonOperationResult<> ExecuteOperationAsync(
        std::function<bool(Canon::CanonOperationContext<>&)> action, const Canon::ExecutionOptions& options,
        const Lumiq::Coord::CancellationToken& token, std::string_view name) override {
        return Around(name,
                      [&] { return real_->ExecuteOperationAsync(std::move(action), options, token, name); });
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
        return Around(name, [&] {
            return real_
                ->ExecuteOperationAsync(
                    [context, operation](Canon::CanonOperationContext<>&) { return operation(*context); },
                    options, token, name)
                .IsSuccess();
        });
    }

  private:
    // Hands the operation on through `pass`, with the hook before or after it when this is its step.
    template <typename Pass>
    std::invoke_result_t<Pass> Around(std::string_view name, Pass pass) {
        const bool hooked = Counts(name);
        RunIf(hooked, At::BeforeQueueing);
        auto result = pass();
        RunIf(hooked, At::AfterRun);
        return result;
    }
    // Whether this operation is the one the hook is for.
    bool Counts(std::string_view name) {
        std::lock_guard lock(mutex_);
        return name == name_ && ++seen_ == step_;
    }
    void RunIf(bool hooked, At at) {
        if (!hooked || at != at_) {
            return;
        }
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            ran_ = true;
            hook = std::move(hook_);
        }
        hook();
    }

    const std::shared_ptr<Canon::ICanonOperationQueue> real_;
    const std::string name_;
    const int step_;
    const At at_;
    mutable std::mutex mutex_;
    std::function<void()> hook_;  // guarded by mutex_
    int seen_ = 0;                // guarded by mutex_
    bool ran_ = false;            // guarded by mutex_
};

}  // namespace Lumiqhost::Canon::Testing
