#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"
#include "server/Infrastructure/Command/ICommandExecutor.hpp"
#include "server/InterActive/Command/IInterActiveCommandBase.hpp"

namespace Lumiqhost::InterActive {

// Runs one console line: the first registered command (in registration order) one of whose names equals
// the line's first word, letter case ignored, makes the request, which goes through the shared command
// executor (a new handler for it, the socket's validators and camera work, no time-out of its own), and
// prints what it wants of the answer. The line "help" logs the help listing; any other line that no
// command takes is logged at Error "Unknown command: {Command}".
//
// Used by the console worker's thread, one line at a time. ExecuteCommandAsync throws what the command
// executor throws (a cancellation of `token` included); a refused line returns null without throwing.
class InterActiveCommandExecutor {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.InterActive.InterActiveCommandExecutor";
    static constexpr std::string_view kHelpEntry = "[help] - print this help with available commands";

    InterActiveCommandExecutor(std::vector<std::shared_ptr<Command::IInterActiveCommandBase>> commands,
                               std::shared_ptr<Infrastructure::Command::ICommandExecutor> commandExecutor,
                               Lumiq::Log::Logger logger);

    // The answer to the line's request, or null when the line made none.
    std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> ExecuteCommandAsync(
        const std::string& line, const Lumiq::Coord::CancellationToken& token);

    // Logs, when Information is enabled, "\nAvailable commands:\n{HelpText}\n" with every command's help
    // text and kHelpEntry, sorted, one per line.
    void LogHelpMessage() const;

  private:
    const std::vector<std::shared_ptr<Command::IInterActiveCommandBase>> commands_;
    const std::shared_ptr<Infrastructure::Command::ICommandExecutor> commandExecutor_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::InterActive
