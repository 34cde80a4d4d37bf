/*
 * Runs a callback at due times on a thread of its own. Change and Dispose alter the shared State
 * under its mutex and signal the condition variable; Run waits on it, works out the next due time
 * and calls the callback with the mutex released. The thread holds its own reference to State, so
 * it does not depend on the timer object.
 */
#include "base/util/ThreadTimer.hpp"

#include <algorithm>

#include "base/coord/ThreadRegistry.hpp"

namespace Lumiqhost::Utils {

namespace {

// How often the thread looks at an injected clock, which cannot wake it when it moves.
constexpr std::chrono::milliseconds kInjectedClockCheck{1};

}  // namespace

ThreadTimer::ThreadTimer(std::function<void()> callback, const Lumiq::Coord::IMonotonicClock* clock)
    : state_(std::make_shared<State>()) {
    state_->callback = std::move(callback);
    state_->clock = clock;
}

std::int64_t ThreadTimer::Now(const State& state) {
    if (state.clock != nullptr) {
        return state.clock->GetTimestamp();
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint64_t ThreadTimer::ScheduleChecks() const {
    std::lock_guard lock(state_->mutex);
    return state_->checks;
}

ThreadTimer::~ThreadTimer() {
    Dispose();
}

bool ThreadTimer::Change(std::chrono::milliseconds dueTime, std::chrono::milliseconds period) {
    std::lock_guard lock(state_->mutex);
    if (state_->disposed) {
        return false;
    }
    if (dueTime < std::chrono::milliseconds::zero()) {
        state_->due.reset();
    } else {
        // The due time is kept in nanoseconds, so a reading of Now plus 5 ms adds 5,000,000.
        state_->due = Now(*state_) + std::chrono::nanoseconds(dueTime).count();
        if (!thread_.joinable()) {
            thread_ = std::thread([state = state_] { Run(state); });
        }
    }
    state_->period = period > std::chrono::milliseconds::zero() ? period : std::chrono::milliseconds::zero();
    state_->changed.notify_all();
    return true;
}

void ThreadTimer::Dispose() {
    std::thread thread;
    {
        std::lock_guard lock(state_->mutex);
        state_->disposed = true;
        state_->due.reset();
        // Taken out under the mutex, so a second Dispose finds no thread to join. The join itself
        // comes after the unlock, because Run needs the mutex to finish.
        thread = std::move(thread_);
        state_->changed.notify_all();
    }
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();  // disposed from its own tick: the thread ends when the tick returns
    } else {
        thread.join();
    }
}

void ThreadTimer::Run(const std::shared_ptr<State>& state) {
    Lumiq::Coord::ThreadRegistry::SetCurrentThreadName("Timer");
    std::unique_lock lock(state->mutex);
    while (!state->disposed) {
        ++state->checks;
        if (!state->due.has_value()) {
            // With an injected clock the thread keeps waking even when stopped, so checks goes on
            // rising.
            if (state->clock != nullptr) {
                state->changed.wait_for(lock, kInjectedClockCheck);
            } else {
                state->changed.wait(lock);
            }
            continue;
        }
        const std::int64_t due = *state->due;
        if (const std::chrono::nanoseconds remaining(due - Now(*state)); remaining > remaining.zero()) {
            state->changed.wait_for(lock, state->clock != nullptr ? std::min<std::chrono::nanoseconds>(
                                                                        remaining, kInjectedClockCheck)
                                                                  : remaining);
            continue;  // look again: the setting may have changed
        }
        if (state->period > std::chrono::milliseconds::zero()) {
            // Counted from the old due time, not from now, so delays do not add up: due at 100
            // with a period of 50, a tick that starts at 120 is followed by one at 150.
            state->due = due + std::chrono::nanoseconds(state->period).count();
        } else {
            state->due.reset();
        }
        // The next due time is set before the callback runs without the mutex, so a tick may call
        // Change or Dispose, and its setting is not overwritten.
        lock.unlock();
        try {
            state->callback();
        } catch (...) {
            // A failing tick does not stop the timer.
        }
        lock.lock();
    }
}

}  // namespace Lumiqhost::Utils
