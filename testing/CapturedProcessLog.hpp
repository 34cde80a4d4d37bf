#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/log/CapturingSink.hpp"
#include "base/log/LogEvent.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/ProcessLog.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiq::Testing {

// Makes a capturing pipeline the process log while the object lives (which also routes the failures
// of cancellation callbacks to it, see ProcessLog::Install) and puts the previous pipeline back
// afterwards. One at a time per test program; the events may be read from any thread.
class CapturedProcessLog {
  public:
    CapturedProcessLog() : previous_(Lumiq::Log::ProcessLog::Current()) {
        Lumiq::Log::LogPipelineOptions options;
        options.minimumLevel = Lumiq::Log::LogLevel::Trace;
        options.sinks.push_back(sink_);
        Lumiq::Log::ProcessLog::Install(Lumiq::Log::LogPipeline::Create(std::move(options)));
    }
    ~CapturedProcessLog() { Lumiq::Log::ProcessLog::Install(previous_); }
    CapturedProcessLog(const CapturedProcessLog&) = delete;
    CapturedProcessLog& operator=(const CapturedProcessLog&) = delete;

    std::vector<Lumiq::Log::LogEvent> Events() const { return sink_->Events(); }

    // The exception texts of the cancellation-callback failures logged so far (Error lines of
    // ProcessLog::kCancellationCallbackContext), once there are at least `count` or the bound ran out.
    std::vector<std::string> WaitForCallbackFailures(std::size_t count) const {
        std::vector<std::string> texts;
        WaitUntil([&] {
            texts.clear();
            for (const Lumiq::Log::LogEvent& event : sink_->Events()) {
                if (event.Level() == Lumiq::Log::LogLevel::Error &&
                    event.SourceContext() == Lumiq::Log::ProcessLog::kCancellationCallbackContext) {
                    texts.push_back(event.ExceptionText());
                }
            }
            return texts.size() >= count;
        });
        return texts;
    }

  private:
    const std::shared_ptr<Lumiq::Log::CapturingSink> sink_ = std::make_shared<Lumiq::Log::CapturingSink>();
    const std::shared_ptr<Lumiq::Log::LogPipeline> previous_;
};

}  // namespace Lumiq::Testing
