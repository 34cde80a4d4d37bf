#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"

namespace Lumiqhost::Testing {

// A log that keeps every line: loggers and a logger factory over one capturing sink, the lines as
// (level, category, rendered message) for assertions.
struct CapturedCommandLog {
    struct Line {
        Lumiq::Log::LogLevel level;
        std::string category;
        std::string message;

        bool operator==(const Line&) const = default;
    };

    std::shared_ptr<Lumiq::Log::CapturingSink> sink = std::make_shared<Lumiq::Log::CapturingSink>();
    std::shared_ptr<Lumiq::Log::LogPipeline> pipeline;

    CapturedCommandLog() {
        Lumiq::Log::LogPipelineOptions options;
        options.sinks.push_back(sink);
        pipeline = Lumiq::Log::LogPipeline::Create(std::move(options));
    }

    std::shared_ptr<const Lumiq::Log::LoggerFactory> Factory(
        Lumiq::Log::LogLevel level = Lumiq::Log::LogLevel::Trace) const {
        return std::make_shared<const Lumiq::Log::LoggerFactory>(pipeline, level);
    }
    Lumiq::Log::Logger For(std::string_view category,
                           Lumiq::Log::LogLevel level = Lumiq::Log::LogLevel::Trace) const {
        return Lumiq::Log::Logger(pipeline, std::string(category), level);
    }
    // The messages as a log line shows them (strings without quotes).
    std::vector<Line> Lines() const {
        std::vector<Line> lines;
        for (const auto& event : sink->Events()) {
            lines.push_back(Line{event.Level(), std::string(event.SourceContext()),
                                 event.RenderMessage(Lumiq::Log::MessageRenderStyle{true, true})});
        }
        return lines;
    }
};

}  // namespace Lumiqhost::Testing
