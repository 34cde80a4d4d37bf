#pragma once

#include <memory>
#include <string>

#include "base/log/ILogEventFormatter.hpp"

namespace Lumiqhost::Diagnostics::Logging {

// The console form of the diagnostics run modes. An API event (one with the DiagApiJson property) is
// the line "API:" + its rendered message (the JSON, no blank between) + "\n", whatever its level; every
// other event goes through the inner formatter (the server's line template), and any of its output lines
// that would begin with "API:" (a logged text or exception text holding a line break) gets one leading
// blank, so a client that picks the lines beginning with "API:" sees only answers. Immutable; any
// thread.
class DiagnosticsConsoleFormatter final : public Lumiq::Log::ILogEventFormatter {
  public:
    explicit DiagnosticsConsoleFormatter(std::shared_ptr<const Lumiq::Log::ILogEventFormatter> inner);

    void Format(const Lumiq::Log::LogEvent& event, std::string& output) const override;

  private:
    const std::shared_ptr<const Lumiq::Log::ILogEventFormatter> inner_;
};

}  // namespace Lumiqhost::Diagnostics::Logging
