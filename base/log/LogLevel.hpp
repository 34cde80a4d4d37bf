#pragma once
// Levels of a log event, lowest first. None is a gate setting only: a gate at None lets nothing pass.

#include <cstdint>
#include <string_view>

namespace Lumiq::Log {

enum class LogLevel : std::int32_t {
    Trace = 0,
    Debug = 1,
    Information = 2,
    Warning = 3,
    Error = 4,
    Critical = 5,
    None = 6,
};

// "VRB" "DBG" "INF" "WRN" "ERR" "FTL"; empty for None.
std::string_view ToShortName(LogLevel level) noexcept;

// The structured log's names: "Verbose" "Debug" "Information" "Warning" "Error" "Fatal"; empty for None.
std::string_view ToLongName(LogLevel level) noexcept;

// True when an event at `level` passes a gate set to `minimum` (never for level None or a None gate).
constexpr bool PassesGate(LogLevel level, LogLevel minimum) noexcept {
    return level != LogLevel::None && minimum != LogLevel::None &&
           static_cast<std::int32_t>(level) >= static_cast<std::int32_t>(minimum);
}

}  // namespace Lumiq::Log
