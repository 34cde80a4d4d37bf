#pragma once
// A sink for tests: keeps a copy of every event it receives, in arrival order. Safe from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "base/log/ILogEventSink.hpp"

namespace Lumiq::Log {

class CapturingSink final : public ILogEventSink {
  public:
    void Emit(const LogEvent& event) noexcept override;

    std::vector<LogEvent> Events() const;
    // Each event's message as a log line shows it (strings unquoted, sequences as JSON).
    std::vector<std::string> Messages() const;
    static std::string MessageOf(const LogEvent& event);
    std::size_t Count() const;
    void Clear();
    // Waits until at least `count` events have arrived; false when `timeout` passed first.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<LogEvent> events_;
};

}  // namespace Lumiq::Log
