#pragma once

#include <string_view>

#include "base/log/Logger.hpp"

namespace Lumiqhost::Diagnostics::Logging {

// How a diagnostics answer leaves the process: one Information event with the template
// "{DiagApiJson:l}", whose only property, DiagApiJson, holds the JSON text (always a property value,
// never part of the template), so the rendered message is exactly the JSON. The console formatter of the
// diagnostics modes shows such an event as "API:" + the JSON. Any thread; never throws.
class LoggerApiExtensions {
  public:
    static constexpr std::string_view kApiPropertyName = "DiagApiJson";
    static constexpr std::string_view kApiTemplate = "{DiagApiJson:l}";

    static void LogApi(const Lumiq::Log::Logger& logger, std::string_view json) noexcept;
};

}  // namespace Lumiqhost::Diagnostics::Logging
