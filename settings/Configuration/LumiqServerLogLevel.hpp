#pragma once
// The operator's log level setting. A number outside 0..4 can arrive through the settings; the mappings
// of LumiqServerLogLevelExtensions decide what it means.

#include <cstdint>
#include <string_view>

#include "base/log/LogValue.hpp"

namespace Lumiqhost::Configuration {

enum class LumiqServerLogLevel : std::int32_t {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
};

// The member name, or an empty text for a value that names no member.
std::string_view Name(LumiqServerLogLevel value) noexcept;

inline Lumiq::Log::LogValue ToLogValue(LumiqServerLogLevel value) {
    return Lumiq::Log::LogValue::Enumeration(std::string(Name(value)), value);
}

}  // namespace Lumiqhost::Configuration
