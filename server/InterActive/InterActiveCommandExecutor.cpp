/*
 * Routes one typed line to at most one command and returns the answer. The line is split into
 * words, the first word selects the command, the command builds the request, the shared executor
 * runs it, and the same command then prints the answer. Help and unknown lines are dealt with only
 * after no registered name has matched.
 */
#include "server/InterActive/InterActiveCommandExecutor.hpp"

#include <algorithm>
#include <utility>

#include "base/text/AsciiCase.hpp"

namespace Lumiqhost::InterActive {

using Command::InterActiveArguments;

InterActiveCommandExecutor::InterActiveCommandExecutor(
    std::vector<std::shared_ptr<Command::IInterActiveCommandBase>> commands,
    std::shared_ptr<Infrastructure::Command::ICommandExecutor> commandExecutor, Lumiq::Log::Logger logger)
    : commands_(std::move(commands)),
      commandExecutor_(std::move(commandExecutor)),
      logger_(std::move(logger)) {}

std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse>
InterActiveCommandExecutor::ExecuteCommandAsync(const std::string& line,
                                                const Lumiq::Coord::CancellationToken& token) {
    logger_.Debug("Executing command: {Command}", line);
    const Command::Words words = InterActiveArguments::SplitWords(line);
    if (!words.empty()) {
        for (const auto& command : commands_) {
            const auto& names = command->CommandNames();
            const bool matches = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return Lumiq::Text::EqualsIgnoreCaseAscii(name, words.front());
            });
            if (!matches) {
                continue;
            }
            std::shared_ptr<const LumiqServerApi::Abstraction::IMessage> request;
            // A refusal ends the line here: no later command is tried and no unknown-command error
            // follows. On true, request must be non-null, since it is dereferenced next.
            if (!command->TryCreateCommand(words, request)) {
                return nullptr;
            }
            auto response = commandExecutor_->ExecuteAsync(*request, token);
            if (response) {
                command->HandleResponse(*response);
            }
            return response;
        }
    }
    // The whole line is compared, not its first word, so "help take" is reported as unknown.
    if (Lumiq::Text::EqualsIgnoreCaseAscii(line, "help")) {
        LogHelpMessage();
    } else {
        logger_.Error("Unknown command: {Command}", line);
    }
    return nullptr;
}

void InterActiveCommandExecutor::LogHelpMessage() const {
    // Skips collecting and sorting the texts when nothing would be logged.
    if (!logger_.IsEnabled(Lumiq::Log::LogLevel::Information)) {
        return;
    }
    std::vector<std::string> entries;
    entries.reserve(commands_.size() + 1);
    for (const auto& command : commands_) {
        entries.push_back(command->HelpText());
    }
    entries.emplace_back(kHelpEntry);
    // Sorting comes after kHelpEntry is added, so that entry takes its place among the others.
    std::sort(entries.begin(), entries.end());
    logger_.Information("\nAvailable commands:\n{HelpText}\n", InterActiveArguments::Join(entries, "\n"));
}

}  // namespace Lumiqhost::InterActive
