/*
 * Runs the console loop: read a line, skip it if blank, execute it, log the outcome, repeat. The
 * loop ends when the stop token fires or the input closes, while a failing command only costs its
 * own line. ExecuteAsync handles read failures and RunLine handles command failures, so each can
 * tell a real stop from another cancellation by asking the stop token.
 */
#include "server/InterActive/InterActiveConsoleService.hpp"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"
#include "base/json/JsonEnum.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "base/util/TextLineReader.hpp"

namespace Lumiqhost::InterActive {

using Lumiq::Coord::OperationCanceledException;
using LumiqServerApi::Abstraction::Enum::CmdResultType;

namespace {

constexpr std::string_view kStopping = "Stopping signal received, exiting Interactive Console.";

// Finds the name of the result in the enum's JSON table so the log shows text. A value missing
// from the table is logged with an empty name and its value kept.
Lumiq::Log::LogValue ResultValue(CmdResultType result) {
    for (const auto& entry : Lumiq::Json::JsonEnumTraits<CmdResultType>::kEntries) {
        if (entry.value == result) {
            return Lumiq::Log::LogValue::Enumeration(std::string(entry.name), result);
        }
    }
    return Lumiq::Log::LogValue::Enumeration(std::string(), result);
}

}  // namespace

InterActiveConsoleService::InterActiveConsoleService(PartsResolver resolveParts, int inputFd,
                                                     const Lumiq::Log::LoggerFactory& loggers)
    : BackgroundWorker("InterActiveConsoleService"),
      resolveParts_(std::move(resolveParts)),
      inputFd_(inputFd),
      logger_(loggers.CreateLogger(kSourceContext)) {}

void InterActiveConsoleService::StartUp() {
    logger_.Information("Starting Interactive Console...");
}

void InterActiveConsoleService::ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) {
    // Resolved here and not in the constructor, since the parts may not exist yet when the console
    // is constructed. A missing part ends the worker with logic_error before anything is read.
    const Parts parts = resolveParts_();
    if (!parts.Executor || !parts.Reader) {
        throw std::logic_error("The interactive console needs its command executor and console reader.");
    }
    Utils::TextLineReader input(inputFd_);
    while (true) {
        std::optional<std::string> line;
        try {
            line = parts.Reader->ReadLineAsync(input, stoppingToken);
        } catch (const OperationCanceledException&) {
            // A cancellation without a stop request is not a shutdown, so it leaves the loop as a
            // failure.
            if (!stoppingToken.IsCancellationRequested()) {
                throw;
            }
            logger_.Information(kStopping);
            return;
        } catch (const Utils::ConsoleLineTooLongException&) {
            logger_.Error(std::current_exception(),
                          "Skipped a console line longer than {MaxLineBytes} bytes.",
                          Utils::TextLineReader::kMaxLineBytes);
            continue;
        }
        if (!line) {
            // Every further read would end at once: the console is done, the rest of the host is not.
            logger_.Information("Standard input closed; interactive console stopped.");
            return;
        }
        // Passed on, a blank line would match no command and be logged as unknown.
        if (Lumiq::Text::IsUnicodeBlank(*line)) {
            continue;
        }
        if (!RunLine(*parts.Executor, *line, stoppingToken)) {
            logger_.Information(kStopping);
            return;
        }
    }
}

bool InterActiveConsoleService::RunLine(InterActiveCommandExecutor& executor, const std::string& line,
                                        const Lumiq::Coord::CancellationToken& stoppingToken) {
    std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> response;
    try {
        response = executor.ExecuteCommandAsync(line, stoppingToken);
    } catch (const OperationCanceledException&) {
        // Only a requested stop ends the loop. Any other cancellation, such as one raised inside
        // the command, counts as a failed command. This handler must stand before the catch-all,
        // which would otherwise swallow the stop and keep reading.
        if (stoppingToken.IsCancellationRequested()) {
            return false;
        }
        logger_.Error(std::current_exception(), "Command {Command} failed.", line);
        return true;
    } catch (...) {
        logger_.Error(std::current_exception(), "Command {Command} failed.", line);
        return true;
    }
    // No answer means there is no result to report, as with help, an unknown word or refused
    // arguments.
    if (!response) {
        return true;
    }
    logger_.Information("Command {Command} executed with result: {Result}", line,
                        ResultValue(response->CmdResult()));
    const std::optional<std::string>& message = response->Message();
    // The message is optional, so it is tested for presence before its content; results other than
    // Error never show it.
    if (response->CmdResult() == CmdResultType::Error && message && !message->empty()) {
        logger_.Debug("Command {Command} failed with message:\n{Message}", line, *message);
    }
    return true;
}

}  // namespace Lumiqhost::InterActive
