/*
 * Translates the host's log level setting into the logging library's levels, once for each of two
 * gates. The two switches differ in what they do with a value they do not name: the first closes
 * its gate, the second falls back to Information.
 */
#include "app/lumiqhost/Configuration/LumiqServerLogLevelExtensions.hpp"

namespace Lumiqhost::Configuration {

using Lumiq::Log::LogLevel;

LogLevel LumiqServerLogLevelExtensions::ToLogLevel(LumiqServerLogLevel level) noexcept {
    switch (level) {
        case LumiqServerLogLevel::Trace:
            return LogLevel::Trace;
        case LumiqServerLogLevel::Debug:
            return LogLevel::Debug;
        case LumiqServerLogLevel::Info:
            return LogLevel::Information;
        case LumiqServerLogLevel::Warning:
            return LogLevel::Warning;
        case LumiqServerLogLevel::Error:
            return LogLevel::Error;
    }
    // Without a default case, a number outside the five enumerators, such as one cast from an
    // integer, leaves the switch and ends here.
    return LogLevel::None;
}

LogLevel LumiqServerLogLevelExtensions::ToStructuredLogLevel(LumiqServerLogLevel level) noexcept {
    switch (level) {
        case LumiqServerLogLevel::Trace:
            return LogLevel::Trace;
        case LumiqServerLogLevel::Debug:
            return LogLevel::Debug;
        case LumiqServerLogLevel::Warning:
            return LogLevel::Warning;
        case LumiqServerLogLevel::Error:
            return LogLevel::Error;
        // Info has no case of its own and arrives here with the unknown values.
        default:
            return LogLevel::Information;
    }
}

}  // namespace Lumiqhost::Configuration
