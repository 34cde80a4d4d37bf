#include "base/util/ThreadTimer.hpp"

#include "base/coord/ThreadRegistry.hpp"

namespace Lumiqhost::Utils {

ThreadTimer::ThreadTimer(std::function<void()> callback) : state_(std::make_shared<State>()) {
    state_->callback = std::move(callback);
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
        state_->due = std::chrono::steady_clock::now() + dueTime;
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
        if (!state->due.has_value()) {
            state->changed.wait(lock);
            continue;
        }
        const auto due = *state->due;
        if (std::chrono::steady_clock::now() < due) {
            state->changed.wait_until(lock, due);
            continue;  // look again: the setting may have changed
        }
        if (state->period > std::chrono::milliseconds::zero()) {
            state->due = due + state->period;
        } else {
            state->due.reset();
        }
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
