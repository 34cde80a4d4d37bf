#include "base/log/Logger.hpp"

#include "base/log/LogPipeline.hpp"

namespace Lumiq::Log {

Logger::Logger(std::shared_ptr<LogPipeline> pipeline, std::string sourceContext, LogLevel minimumLevel)
    : pipeline_(std::move(pipeline)),
      sourceContext_(std::make_shared<const std::string>(std::move(sourceContext))),
      minimumLevel_(minimumLevel) {}

const std::string& Logger::SourceContext() const noexcept {
    // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new): made once; out of memory ends the process
    static const std::string* const kNone = new std::string;
    return sourceContext_ ? *sourceContext_ : *kNone;
}

bool Logger::IsEnabled(LogLevel level) const noexcept {
    return pipeline_ && PassesGate(level, minimumLevel_) && pipeline_->IsEnabled(level);
}

void Logger::Write(LogLevel level, std::exception_ptr exception, std::string_view messageTemplate,
                   std::vector<LogValue> values) const {
    pipeline_->Write(level, std::move(exception), messageTemplate, std::move(values), SourceContext());
}

}  // namespace Lumiq::Log
