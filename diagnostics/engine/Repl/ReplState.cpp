/*
 * Times the dispatch in progress and keeps what the REPL remembers of earlier ones. BeginDispatch
 * stores a start mark; EndDispatch turns it into elapsed milliseconds, clears it and records the
 * result, so the two are called in pairs.
 */
#include "diagnostics/engine/Repl/ReplState.hpp"

#include <algorithm>
#include <chrono>

#include "base/coord/SystemMonotonicClock.hpp"

namespace Lumiqhost::Diagnostics::Repl {

namespace {

// 0 marks "no dispatch in progress"; a clock that reads exactly 0 is taken as 1 ns later.
std::int64_t StartMark(std::int64_t timestamp) noexcept {
    return timestamp == 0 ? 1 : timestamp;
}

// Drops the fraction and never goes below zero: 1,999,999 ns gives 1, and -5,000,000 ns gives 0.
std::int64_t WholeMilliseconds(std::int64_t nanoseconds) noexcept {
    return std::max<std::int64_t>(0, nanoseconds / 1'000'000);
}

}  // namespace

ReplState::ReplState(bool rawOutput, const Lumiq::Coord::IMonotonicClock& clock)
    : clock_(clock), rawOutput_(rawOutput) {}

ReplState::ReplState(bool rawOutput) : ReplState(rawOutput, Lumiq::Coord::SystemMonotonicClock::Instance()) {}

ReplState::LastDispatch ReplState::GetLastDispatch() const {
    // EndDispatch writes all three values under this mutex, so they belong to the same dispatch.
    // The elapsed getter only loads an atomic and cannot deadlock here.
    std::lock_guard lock(mutex_);
    return LastDispatch{lastDispatchId_, lastDispatchMethod_, LastDispatchElapsedMs()};
}

std::optional<std::int64_t> ReplState::ActiveDispatchElapsedMs() const noexcept {
    // Loaded once, so an EndDispatch on another thread cannot slip a 0 in between the test and the
    // subtraction.
    const std::int64_t start = activeDispatchStart_.load(std::memory_order_acquire);
    if (start == 0) {
        return std::nullopt;
    }
    return WholeMilliseconds(clock_.GetTimestamp() - start);
}

void ReplState::BeginDispatch() noexcept {
    activeDispatchStart_.store(StartMark(clock_.GetTimestamp()), std::memory_order_release);
}

void ReplState::EndDispatch(std::optional<std::string> id, std::optional<std::string> method) {
    const std::int64_t start = activeDispatchStart_.load(std::memory_order_acquire);
    // Without a preceding BeginDispatch the elapsed time is 0, yet the command still counts.
    const std::int64_t elapsedMs = start == 0 ? 0 : WholeMilliseconds(clock_.GetTimestamp() - start);
    activeDispatchStart_.store(0, std::memory_order_release);
    {
        std::lock_guard lock(mutex_);
        lastDispatchId_ = std::move(id);
        lastDispatchMethod_ = std::move(method);
        lastDispatchElapsedMs_.store(elapsedMs, std::memory_order_release);
    }
    commandsRun_.fetch_add(1, std::memory_order_acq_rel);
}

void ReplState::AddHistory(std::string line) {
    std::lock_guard lock(mutex_);
    history_.push_back(std::move(line));
    if (history_.size() > kHistoryLimit) {
        history_.pop_front();
    }
}

std::vector<std::string> ReplState::History() const {
    std::lock_guard lock(mutex_);
    return std::vector<std::string>(history_.begin(), history_.end());
}

}  // namespace Lumiqhost::Diagnostics::Repl
