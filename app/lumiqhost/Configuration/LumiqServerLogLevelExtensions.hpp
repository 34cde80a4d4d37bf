#pragma once
// The two mappings of the log level setting onto the two logging gates: the level filter of the loggers
// (ToLogLevel) and the minimum level of the structured log (ToStructuredLogLevel).

#include "base/log/LogLevel.hpp"
#include "settings/Configuration/LumiqServerLogLevel.hpp"

namespace Lumiqhost::Configuration {

class LumiqServerLogLevelExtensions {
  public:
    // Trace..Error to the same levels; any other value to None (nothing passes).
    static Lumiq::Log::LogLevel ToLogLevel(LumiqServerLogLevel level) noexcept;
    // Trace to Trace (written "VRB"), Debug, Warning and Error to themselves; every other value, Info
    // included, to Information.
    static Lumiq::Log::LogLevel ToStructuredLogLevel(LumiqServerLogLevel level) noexcept;
};

}  // namespace Lumiqhost::Configuration
