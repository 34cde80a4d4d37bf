#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/coord/IMonotonicClock.hpp"

namespace Lumiqhost::Diagnostics::Repl {

// The REPL session's state, shared by the REPL and the console formatter: one instance per process, made
// by the logging set-up of run mode 4 (raw output on when a script path is set) and reused by the REPL's
// registration.
//
// The flags and figures the console formatter reads on any logging thread are atomics: the raw-output
// flag, the last dispatch's elapsed milliseconds and the start of the dispatch in progress (a clock
// reading, 0 for none). The history (the last kHistoryLimit lines) and the last dispatch's id and method
// sit under a small mutex and are copied out. Written by the REPL's one flow; read from any thread.
// Never throws except std::bad_alloc.
class ReplState {
  public:
    static constexpr std::size_t kHistoryLimit = 500;

    struct LastDispatch {
        std::optional<std::string> Id;
        std::optional<std::string> Method;
        std::int64_t ElapsedMs = 0;
    };

    // `clock` must outlive the state.
    explicit ReplState(bool rawOutput, const Lumiq::Coord::IMonotonicClock& clock);
    explicit ReplState(bool rawOutput);

    ReplState(const ReplState&) = delete;
    ReplState& operator=(const ReplState&) = delete;

    bool RawOutput() const noexcept { return rawOutput_.load(std::memory_order_acquire); }
    void SetRawOutput(bool on) noexcept { rawOutput_.store(on, std::memory_order_release); }

    std::int64_t LastDispatchElapsedMs() const noexcept {
        return lastDispatchElapsedMs_.load(std::memory_order_acquire);
    }
    std::int32_t CommandsRun() const noexcept { return commandsRun_.load(std::memory_order_acquire); }
    LastDispatch GetLastDispatch() const;

    // Whole milliseconds (truncated) since the dispatch in progress began; none between dispatches.
    std::optional<std::int64_t> ActiveDispatchElapsedMs() const noexcept;
    // A dispatch begins now.
    void BeginDispatch() noexcept;
    // The dispatch in progress has ended (however it ended): it becomes the last dispatch, with its
    // elapsed time, and counts as one command run.
    void EndDispatch(std::optional<std::string> id, std::optional<std::string> method);

    // Adds a line, dropping the oldest beyond kHistoryLimit.
    void AddHistory(std::string line);
    // Oldest first.
    std::vector<std::string> History() const;

  private:
    const Lumiq::Coord::IMonotonicClock& clock_;
    std::atomic<bool> rawOutput_;
    std::atomic<std::int64_t> activeDispatchStart_{0};
    std::atomic<std::int64_t> lastDispatchElapsedMs_{0};
    std::atomic<std::int32_t> commandsRun_{0};

    mutable std::mutex mutex_;
    std::deque<std::string> history_;                // guarded by mutex_
    std::optional<std::string> lastDispatchId_;      // guarded by mutex_
    std::optional<std::string> lastDispatchMethod_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Diagnostics::Repl
