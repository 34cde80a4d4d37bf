#include "base/coord/TimerService.hpp"

#include <pthread.h>

#include <csignal>
#include <vector>

#include "base/coord/CancellationState.hpp"
#include "base/coord/ScopeExit.hpp"
#include "base/coord/ThreadRegistry.hpp"

namespace Lumiq::Coord {

TimerService& TimerService::Instance() {
    // Never destroyed (see the header): no exit-time destructor may pull it from under a thread.
    static TimerService* const instance = new TimerService(nullptr);
    return *instance;
}

TimerService::TimerService(ThreadStarter starter) : starter_(std::move(starter)) {}

void TimerService::StartThread() {
    // The timer thread takes no signals: the process's signal thread waits for them. The thread is
    // born with every signal blocked; the caller's mask comes back whatever the start did.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const ScopeExit restore([&previous] { pthread_sigmask(SIG_SETMASK, &previous, nullptr); });
    StartDetachedThread(starter_, [this] { Run(); });
}

std::uint64_t TimerService::Arm(std::chrono::steady_clock::time_point due,
                                std::weak_ptr<Detail::CancellationState> state) {
    std::lock_guard lock(mutex_);
    if (!running_) {
        StartThread();  // throws when the thread cannot be started: still not running, retried next time
        running_ = true;
    }
    const std::uint64_t id = nextId_++;
    order_.emplace(due, id);
    entries_.emplace(id, Entry{due, std::move(state)});
    // Wake the thread only when it would sleep past this deadline. A thread that waits for a deadline
    // that was disarmed meanwhile wakes then and looks again, so a later deadline needs no wake-up.
    if (due < waitingUntil_) {
        changed_.notify_all();
    }
    return id;
}

void TimerService::Disarm(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) {
        return;
    }
    order_.erase({found->second.due, id});
    entries_.erase(found);
}

void TimerService::Run() {
    ThreadRegistry::SetCurrentThreadName("TimerService");
    std::unique_lock lock(mutex_);
    std::vector<std::weak_ptr<Detail::CancellationState>> due;
    while (true) {
        if (order_.empty()) {
            waitingUntil_ = std::chrono::steady_clock::time_point::max();
            changed_.wait(lock);
            waitingUntil_ = std::chrono::steady_clock::time_point::min();
            continue;
        }
        const auto next = order_.begin()->first;
        if (std::chrono::steady_clock::now() < next) {
            waitingUntil_ = next;
            changed_.wait_until(lock, next);
            waitingUntil_ = std::chrono::steady_clock::time_point::min();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        while (!order_.empty() && order_.begin()->first <= now) {
            const std::uint64_t id = order_.begin()->second;
            order_.erase(order_.begin());
            auto found = entries_.find(id);
            due.push_back(std::move(found->second.state));
            entries_.erase(found);
        }
        lock.unlock();
        for (auto& weak : due) {
            if (auto state = weak.lock()) {
                state->Cancel();
            }
        }
        due.clear();
        lock.lock();
    }
}

}  // namespace Lumiq::Coord
