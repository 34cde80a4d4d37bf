#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "base/coord/CancellationTokenRegistration.hpp"

namespace Lumiq::Coord {

namespace Detail {
class CancellationState;
}

// A cheap, copyable view of a CancellationTokenSource: it can be asked whether cancellation was
// requested, waited on, and given callbacks. Tokens compare equal when they come from the same
// source; every None() token equals every other None() token and can never be cancelled.
class CancellationToken {
  public:
    // The token that is never cancelled. Use it deliberately where nothing bounds a wait.
    static CancellationToken None() { return CancellationToken(); }

    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<Detail::CancellationState> state) : state_(std::move(state)) {}

    bool IsCancellationRequested() const noexcept;
    bool CanBeCanceled() const noexcept { return state_ != nullptr; }

    // Throws OperationCanceledException carrying this token when cancellation was requested.
    void ThrowIfCancellationRequested() const;

    // Runs the callback once, on the thread that cancels (inline here when already cancelled).
    // Callbacks must be short and must not block: they run on the canceller's thread, which may be
    // the process's timer thread. Never called for a token that cannot be cancelled.
    [[nodiscard]] CancellationTokenRegistration Register(const std::function<void()>& callback) const;

    // Blocks until cancelled or the timeout ran out; returns whether it is cancelled. A token that
    // cannot be cancelled simply sleeps for the timeout.
    bool WaitFor(std::chrono::nanoseconds timeout) const;

    friend bool operator==(const CancellationToken& a, const CancellationToken& b) noexcept {
        return a.state_ == b.state_;
    }

  private:
    std::shared_ptr<Detail::CancellationState> state_;
};

}  // namespace Lumiq::Coord
