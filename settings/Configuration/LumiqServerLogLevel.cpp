#include "settings/Configuration/LumiqServerLogLevel.hpp"

namespace Lumiqhost::Configuration {

std::string_view Name(LumiqServerLogLevel value) noexcept {
    switch (value) {
        case LumiqServerLogLevel::Trace:
            return "Trace";
        case LumiqServerLogLevel::Debug:
            return "Debug";
        case LumiqServerLogLevel::Info:
            return "Info";
        case LumiqServerLogLevel::Warning:
            return "Warning";
        case LumiqServerLogLevel::Error:
            return "Error";
    }
    return {};
}

}  // namespace Lumiqhost::Configuration
