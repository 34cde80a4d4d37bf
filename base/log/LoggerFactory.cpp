#include "base/log/LoggerFactory.hpp"

#include <string>

namespace Lumiq::Log {

LoggerFactory::LoggerFactory(std::shared_ptr<LogPipeline> pipeline, LogLevel filterLevel)
    : pipeline_(std::move(pipeline)), filterLevel_(filterLevel) {}

Logger LoggerFactory::CreateLogger(std::string_view category) const {
    return Logger(pipeline_, std::string(category), filterLevel_);
}

}  // namespace Lumiq::Log
