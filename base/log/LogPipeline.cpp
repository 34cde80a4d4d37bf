#include "base/log/LogPipeline.hpp"

#include <mutex>

#include "base/log/MessageTemplateCache.hpp"

namespace Lumiq::Log {

LogPipeline::LogPipeline(LogPipelineOptions options)
    : minimumLevel_(options.minimumLevel),
      enrichers_(std::move(options.enrichers)),
      sinks_(std::move(options.sinks)),
      clock_(std::move(options.clock)) {}

LogPipeline::~LogPipeline() {
    Flush();
}

std::shared_ptr<LogPipeline> LogPipeline::Create(LogPipelineOptions options) {
    return std::make_shared<LogPipeline>(std::move(options));
}

std::shared_ptr<LogPipeline> LogPipeline::Silent() {
    return Create(LogPipelineOptions{});
}

bool LogPipeline::IsEnabled(LogLevel level) const noexcept {
    return PassesGate(level, minimumLevel_) && !sinks_.empty() && !closed_.load(std::memory_order_acquire);
}

std::chrono::system_clock::time_point LogPipeline::Now() const {
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

void LogPipeline::Write(LogLevel level, std::exception_ptr exception, std::string_view messageTemplate,
                        std::vector<LogValue> values, std::string_view sourceContext) noexcept {
    if (!IsEnabled(level)) {
        return;
    }
    try {
        LogEvent event = LogEvent::FromTemplate(Now(), level, MessageTemplateCache::Get(messageTemplate),
                                                std::move(values), std::move(exception));
        if (!sourceContext.empty()) {
            event.AddPropertyIfAbsent(LogProperty{std::string(LogEvent::kSourceContextProperty),
                                                  LogValue::String(std::string(sourceContext))});
        }
        Dispatch(event);
    } catch (...) {
        // Logging never raises an error in the code that logs.
    }
}

void LogPipeline::Write(LogEvent event) noexcept {
    if (IsEnabled(event.Level())) {
        Dispatch(event);
    }
}

void LogPipeline::Dispatch(LogEvent& event) noexcept {
    std::shared_lock lock(writing_);
    if (closed_.load(std::memory_order_acquire)) {
        return;
    }
    for (const auto& enricher : enrichers_) {
        try {
            enricher->Enrich(event);
        } catch (...) {
            // A failing enricher leaves the event as it was.
        }
    }
    for (const auto& sink : sinks_) {
        sink->Emit(event);
    }
}

void LogPipeline::Flush() noexcept {
    for (const auto& sink : sinks_) {
        sink->Flush();
    }
}

bool LogPipeline::CloseAndFlush(std::chrono::milliseconds timeout) noexcept {
    if (closed_.exchange(true, std::memory_order_acq_rel)) {
        return true;
    }
    std::unique_lock lock(writing_, std::defer_lock);
    const bool drained = lock.try_lock_for(timeout);
    for (const auto& sink : sinks_) {
        sink->Close();
    }
    return drained;
}

}  // namespace Lumiq::Log
