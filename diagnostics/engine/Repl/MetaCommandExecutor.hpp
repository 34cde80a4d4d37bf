#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
#include "diagnostics/engine/Repl/Dispatch/DiagnosticsScriptRunner.hpp"
#include "diagnostics/engine/Repl/Output/IReplOutput.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandCatalog.hpp"
#include "diagnostics/engine/Repl/ReplState.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"

namespace Lumiqhost::Diagnostics::Repl {

// The REPL's ":" commands, matched exactly on the word before the first blank: ":help [<method>]",
// ":status", ":raw on|off", ":history", ":clear", ":script <path>" (quotes around the path are taken
// off; the prompt waits for the script), ":quit" and ":exit" (with an argument: the loop ends them bare)
// ask the host to stop. Anything else is "[repl] error: unknown meta-command '<word>'". Output goes to
// the REPL output; ":clear" calls the screen-clearing function it was given (which ignores its own
// failures). The REPL's one flow; passes on only what the script runner lets out (a cancellation).
class MetaCommandExecutor {
  public:
    using ClearScreen = std::function<void()>;

    MetaCommandExecutor(std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime,
                        std::shared_ptr<ReplState> state,
                        std::shared_ptr<const Parsing::ReplCommandCatalog> catalog,
                        std::shared_ptr<const Services::DiagnosticsCameraState> cameraState,
                        std::shared_ptr<const Configuration::LumiqServerConfiguration> settings,
                        std::shared_ptr<Dispatch::DiagnosticsScriptRunner> scriptRunner,
                        std::shared_ptr<Output::IReplOutput> output, ClearScreen clearScreen);

    // `line` is trimmed and starts with ":".
    void ExecuteAsync(std::string_view line, const Lumiq::Coord::CancellationToken& token);

    void SetRaw(std::string_view argument);
    void PrintHelp(std::string_view argument);
    void PrintMethodHelp(std::string_view method);
    void PrintStatus();
    void PrintHistory();
    void RunScriptAsync(std::string_view argument, const Lumiq::Coord::CancellationToken& token);

  private:
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime_;
    const std::shared_ptr<ReplState> state_;
    const std::shared_ptr<const Parsing::ReplCommandCatalog> catalog_;
    const std::shared_ptr<const Services::DiagnosticsCameraState> cameraState_;
    const std::shared_ptr<const Configuration::LumiqServerConfiguration> settings_;
    const std::shared_ptr<Dispatch::DiagnosticsScriptRunner> scriptRunner_;
    const std::shared_ptr<Output::IReplOutput> output_;
    const ClearScreen clearScreen_;
};

}  // namespace Lumiqhost::Diagnostics::Repl
