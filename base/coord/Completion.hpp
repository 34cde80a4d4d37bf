#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/OperationCanceledException.hpp"

namespace Lumiq::Coord {

// A one-shot outcome: a value (none for Completion<void>), an exception or a cancellation. The first
// TrySet... wins; later ones return false and change nothing. Copies share one outcome, so the side
// that completes and the side that waits can each hold one and outlive the other.
//
// Completing never runs the waiter's code: waiters are blocked threads that wake up on their own.
// Any number of threads may wait; T must be copyable (each waiter gets a copy).
template <typename T>
class Completion {
    struct VoidValue {};
    using Stored = std::conditional_t<std::is_void_v<T>, VoidValue, T>;
    struct Canceled {
        CancellationToken token;
    };

  public:
    Completion() : state_(std::make_shared<State>()) {}

    template <typename U = T>
    requires(!std::is_void_v<U>) bool TrySetResult(U value) {
        return Set(Outcome(std::in_place_index<1>, std::move(value)));
    }

    bool TrySetResult() requires std::is_void_v<T> {
        return Set(Outcome(std::in_place_index<1>, VoidValue{}));
    }

    bool TrySetException(std::exception_ptr failure) {
        return Set(Outcome(std::in_place_index<2>, std::move(failure)));
    }

    // The waiters get an OperationCanceledException carrying this token.
    bool TrySetCanceled(CancellationToken token = CancellationToken::None()) {
        return Set(Outcome(std::in_place_index<3>, Canceled{std::move(token)}));
    }

    bool IsCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->outcome.index() != 0;
    }

    // How many threads are blocked in Wait right now (all copies share the count).
    std::size_t WaiterCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->waiters;
    }

    // Blocks until completed, then returns the value or throws the exception or the cancellation.
    // The token is tested first: once it is cancelled this throws OperationCanceledException with
    // it, even when the outcome is already there.
    T Wait(const CancellationToken& token) const {
        token.ThrowIfCancellationRequested();
        {
            std::lock_guard lock(state_->mutex);
            if (state_->outcome.index() != 0) {
                return Deliver(state_->outcome);
            }
        }
        std::shared_ptr<State> state = state_;
        CancellationTokenRegistration wake = token.Register([state] {
            std::lock_guard lock(state->mutex);
            state->changed.notify_all();
        });
        std::unique_lock lock(state_->mutex);
        ++state_->waiters;
        state_->changed.wait(lock,
                             [&] { return state_->outcome.index() != 0 || token.IsCancellationRequested(); });
        --state_->waiters;
        if (token.IsCancellationRequested()) {
            throw OperationCanceledException(token);
        }
        return Deliver(state_->outcome);
    }

  private:
    using Outcome = std::variant<std::monostate, Stored, std::exception_ptr, Canceled>;

    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        Outcome outcome;
        std::size_t waiters = 0;  // guarded by mutex
    };

    bool Set(Outcome outcome) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->outcome.index() != 0) {
                return false;
            }
            state_->outcome = std::move(outcome);
        }
        state_->changed.notify_all();
        return true;
    }

    static T Deliver(const Outcome& outcome) {
        switch (outcome.index()) {
            case 2:
                std::rethrow_exception(std::get<2>(outcome));
            case 3:
                throw OperationCanceledException(std::get<3>(outcome).token);
            default:
                if constexpr (std::is_void_v<T>) {
                    return;
                } else {
                    return std::get<1>(outcome);
                }
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace Lumiq::Coord
