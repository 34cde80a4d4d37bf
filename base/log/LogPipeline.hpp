#pragma once
// The structured log: one minimum level, enrichers applied in order, then every sink. Loggers write
// through it; a few lines are written straight to it (Logger with only the pipeline's minimum).
//
// The configuration is fixed at construction, so writing needs no lock on it. Many threads may write at
// once; each sink serialises its own output. CloseAndFlush (the end of Main, the abort path) waits a bounded
// time for writes in progress, flushes and closes every sink; anything written afterwards is lost.

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "base/log/ILogEventEnricher.hpp"
#include "base/log/ILogEventSink.hpp"
#include "base/log/LogEvent.hpp"
#include "base/log/LogLevel.hpp"

namespace Lumiq::Log {

struct LogPipelineOptions {
    LogLevel minimumLevel = LogLevel::Trace;
    std::vector<std::shared_ptr<const ILogEventEnricher>> enrichers;
    std::vector<std::shared_ptr<ILogEventSink>> sinks;
    // The time stamp source (tests pass a fixed clock); the system clock when empty.
    std::function<std::chrono::system_clock::time_point()> clock;
};

class LogPipeline {
  public:
    explicit LogPipeline(LogPipelineOptions options);
    ~LogPipeline();

    LogPipeline(const LogPipeline&) = delete;
    LogPipeline& operator=(const LogPipeline&) = delete;

    static std::shared_ptr<LogPipeline> Create(LogPipelineOptions options);
    // A pipeline without outputs: everything written to it is lost.
    static std::shared_ptr<LogPipeline> Silent();

    LogLevel MinimumLevel() const noexcept { return minimumLevel_; }
    // False once closed.
    bool IsEnabled(LogLevel level) const noexcept;

    std::chrono::system_clock::time_point Now() const;

    // Builds the event (template from the cache, values bound by position, `SourceContext` when not empty),
    // enriches it and hands it to every sink. Never throws.
    void Write(LogLevel level, std::exception_ptr exception, std::string_view messageTemplate,
               std::vector<LogValue> values, std::string_view sourceContext) noexcept;
    // Enriches a ready event and hands it to every sink, when its level passes the minimum. Never throws.
    void Write(LogEvent event) noexcept;

    void Flush() noexcept;
    // Returns false when writes in progress did not finish within `timeout` (the sinks are then flushed
    // and closed anyway). Idempotent.
    bool CloseAndFlush(std::chrono::milliseconds timeout = std::chrono::seconds(2)) noexcept;

  private:
    void Dispatch(LogEvent& event) noexcept;

    const LogLevel minimumLevel_;
    const std::vector<std::shared_ptr<const ILogEventEnricher>> enrichers_;
    const std::vector<std::shared_ptr<ILogEventSink>> sinks_;
    const std::function<std::chrono::system_clock::time_point()> clock_;
    std::atomic<bool> closed_{false};
    mutable std::shared_timed_mutex writing_;  // shared by writers, exclusive for close
};

}  // namespace Lumiq::Log
