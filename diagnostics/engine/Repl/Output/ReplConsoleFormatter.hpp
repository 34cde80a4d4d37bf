#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/JsonValue.hpp"
#include "base/log/ILogEventFormatter.hpp"
#include "diagnostics/engine/Logging/DiagnosticsConsoleFormatter.hpp"
#include "diagnostics/engine/Repl/ReplState.hpp"

namespace Lumiqhost::Diagnostics::Repl::Output {

// The console form of run mode 4. Ordinary log lines, and every diagnostics answer while raw output is on,
// are the inner formatter's ("API:" + the JSON for answers). With raw output off an answer is shown
// pretty: one header line "← <kind>  id=<id>  method=<method>  ok=<ok>  (<n>ms)" (each part only when
// the envelope has it; the time is that of the dispatch in progress, else the last dispatch's when it
// took 1 ms or more) and the JSON indented by two spaces, appended as one text, so the console sink
// writes the block in one write. Anything the pretty form cannot show (a message that is no JSON, an
// "ok" that is no boolean) falls back to the inner form; Format never fails outward for it.
//
// Runs on whichever thread logs; reads the shared state's atomics only. Immutable otherwise.
class ReplConsoleFormatter final : public Lumiq::Log::ILogEventFormatter {
  public:
    ReplConsoleFormatter(std::shared_ptr<const Logging::DiagnosticsConsoleFormatter> inner,
                         std::shared_ptr<const ReplState> state);

    void Format(const Lumiq::Log::LogEvent& event, std::string& output) const override;

    // Throws std::invalid_argument for an "ok" that is neither a boolean nor null.
    void WriteSummaryHeader(const Lumiq::Json::JsonValue& root, std::string& output) const;
    // The member's text when `root` is an object and the member is a string.
    static std::optional<std::string> TryString(const Lumiq::Json::JsonValue& root, std::string_view name);

    const std::shared_ptr<const ReplState>& State() const noexcept { return state_; }

  private:
    const std::shared_ptr<const Logging::DiagnosticsConsoleFormatter> inner_;
    const std::shared_ptr<const ReplState> state_;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Output
