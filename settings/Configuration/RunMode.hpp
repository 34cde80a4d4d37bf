#pragma once
// The front ends a process runs (see the start-up). A value that names no member can arrive through the
// settings; it runs the camera layer without any front end.

#include <cstdint>
#include <string_view>

#include "base/log/LogValue.hpp"

namespace Lumiqhost::Configuration {

enum class RunMode : std::int32_t {
    InterActiveOnly = 0,
    ServerOnly = 1,
    ServerInterActive = 2,
    Diagnostics = 3,
    DiagnosticsRepl = 4,
};

// The member name, or an empty text for a value that names no member.
std::string_view Name(RunMode value) noexcept;

// True for Diagnostics and DiagnosticsRepl.
constexpr bool IsDiagnosticsMode(RunMode value) noexcept {
    return value == RunMode::Diagnostics || value == RunMode::DiagnosticsRepl;
}

inline Lumiq::Log::LogValue ToLogValue(RunMode value) {
    return Lumiq::Log::LogValue::Enumeration(std::string(Name(value)), value);
}

}  // namespace Lumiqhost::Configuration
