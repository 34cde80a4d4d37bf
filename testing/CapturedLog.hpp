/*
 * Gives a test its own logger factory and lets it read back what was logged. Loggers from the
 * factory write into a pipeline whose single sink is held by this object too, and the queries read
 * that sink, either as compact lines or as bare messages. The process-wide log is not touched.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/CapturingSink.hpp"
#include "base/log/LogEvent.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"

namespace Lumiq::Testing {

// Keeps only whether an exception was attached, not which one. The defaulted equality lets a test
// compare a whole vector of lines at once.
struct CapturedLine {
    Lumiq::Log::LogLevel level;
    std::string message;
    bool hasException;
    friend bool operator==(const CapturedLine&, const CapturedLine&) = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of CapturedLine.
inline void PrintTo(const CapturedLine& line, std::ostream* os) {
    *os << "[" << Lumiq::Log::ToShortName(line.level) << "] " << line.message
        << (line.hasException ? " +ex" : "");
}

// A log pipeline that keeps every line, at every level.
class CapturedLog {
  public:
    CapturedLog() {
        Lumiq::Log::LogPipelineOptions options;
        options.minimumLevel = Lumiq::Log::LogLevel::Trace;
        // The sink already exists here, as member initialisers run before the constructor body;
        // pipeline and object share it.
        options.sinks.push_back(sink_);
        pipeline_ = Lumiq::Log::LogPipeline::Create(std::move(options));
        factory_ = std::make_unique<Lumiq::Log::LoggerFactory>(pipeline_);
    }

    const Lumiq::Log::LoggerFactory& Factory() const { return *factory_; }
    Lumiq::Log::Logger Logger(std::string_view category = "Tests") const {
        return factory_->CreateLogger(category);
    }

    // One snapshot of the events, so a line logged meanwhile by another thread is either wholly in or out.
    std::vector<CapturedLine> Lines() const {
        std::vector<CapturedLine> lines;
        for (const Lumiq::Log::LogEvent& event : sink_->Events()) {
            lines.push_back(CapturedLine{event.Level(), Lumiq::Log::CapturingSink::MessageOf(event),
                                         event.Exception() != nullptr});
        }
        return lines;
    }

    std::vector<std::string> Messages() const { return sink_->Messages(); }

    // Matches the whole text: "saved" does not count a line "saved twice".
    std::size_t CountOf(std::string_view message) const {
        const std::vector<std::string> all = sink_->Messages();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), message));
    }

    Lumiq::Log::CapturingSink& Sink() { return *sink_; }
    const Lumiq::Log::CapturingSink& Sink() const { return *sink_; }

  private:
    std::shared_ptr<Lumiq::Log::CapturingSink> sink_ = std::make_shared<Lumiq::Log::CapturingSink>();
    std::shared_ptr<Lumiq::Log::LogPipeline> pipeline_;
    std::unique_ptr<Lumiq::Log::LoggerFactory> factory_;
};

}  // namespace Lumiq::Testing
