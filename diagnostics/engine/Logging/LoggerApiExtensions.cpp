/*
 * Logs the JSON as a property value, so braces inside it are not parsed as placeholders.
 */
#include "diagnostics/engine/Logging/LoggerApiExtensions.hpp"

namespace Lumiqhost::Diagnostics::Logging {

void LoggerApiExtensions::LogApi(const Lumiq::Log::Logger& logger, std::string_view json) noexcept {
    logger.Information(kApiTemplate, json);
}

}  // namespace Lumiqhost::Diagnostics::Logging
