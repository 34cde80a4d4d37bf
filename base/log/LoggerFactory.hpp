#pragma once
// Makes a logger per category over one pipeline. The factory's filter level applies to every logger it
// makes, in addition to the pipeline's own minimum (a filter of None lets nothing through).

#include <memory>
#include <string_view>

#include "base/log/LogLevel.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/Logger.hpp"

namespace Lumiq::Log {

class LoggerFactory {
  public:
    explicit LoggerFactory(std::shared_ptr<LogPipeline> pipeline, LogLevel filterLevel = LogLevel::Trace);

    // `category`: the logging class's full name, e.g. "Lumiqhost.SocketServer.SocketMessageReceivedHandler".
    Logger CreateLogger(std::string_view category) const;

    LogLevel FilterLevel() const noexcept { return filterLevel_; }
    const std::shared_ptr<LogPipeline>& Pipeline() const noexcept { return pipeline_; }

  private:
    std::shared_ptr<LogPipeline> pipeline_;
    LogLevel filterLevel_;
};

}  // namespace Lumiq::Log
