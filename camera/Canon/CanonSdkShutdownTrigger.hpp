#pragma once

#include <cstdint>
#include <string_view>

#include "base/log/LogValue.hpp"

namespace Lumiqhost::Canon {

// Who asked for the SDK shutdown: the stop command, or the process shutdown (the shutdown service).
enum class CanonSdkShutdownTrigger : std::int32_t {
    StopCommand = 0,
    HostShutdown = 1,
};

constexpr std::string_view Name(CanonSdkShutdownTrigger value) noexcept {
    return value == CanonSdkShutdownTrigger::StopCommand ? "StopCommand" : "HostShutdown";
}

inline Lumiq::Log::LogValue ToLogValue(CanonSdkShutdownTrigger value) {
    return Lumiq::Log::LogValue::Enumeration(Name(value), value);
}

}  // namespace Lumiqhost::Canon
