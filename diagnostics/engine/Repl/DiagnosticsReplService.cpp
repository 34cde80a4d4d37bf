/*
 * Carries the REPL from its start line to the request that stops the host. One linked token covers
 * initialization, script and prompt, so a single stop reaches whichever of them is running. At the
 * prompt, a line goes from the console reader through mark removal and trimming into the history
 * and then to the router, which returns before the next prompt is written. A cancellation is
 * swallowed only if that token was really cancelled.
 */
#include "diagnostics/engine/Repl/DiagnosticsReplService.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/text/ByteOrderMark.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "diagnostics/engine/Services/FrontEndStopping.hpp"

namespace Lumiqhost::Diagnostics::Repl {

namespace {

constexpr std::string_view kPrompt = "diag> ";

}  // namespace

DiagnosticsReplService::DiagnosticsReplService(
    std::shared_ptr<Dispatcher::DiagnosticsInitializer> initializer,
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime,
    std::shared_ptr<Utils::CancellableConsoleReader> consoleReader,
    std::shared_ptr<const Configuration::LumiqServerConfiguration> settings,
    std::shared_ptr<ReplLineRouter> router, std::shared_ptr<ReplState> state,
    std::shared_ptr<Dispatch::DiagnosticsScriptRunner> scriptRunner,
    std::shared_ptr<ReplBannerRenderer> banner, std::shared_ptr<Output::IReplOutput> output, int inputFd)
    : BackgroundWorker("DiagnosticsReplService"),
      initializer_(std::move(initializer)),
      lifetime_(std::move(lifetime)),
      consoleReader_(std::move(consoleReader)),
      settings_(std::move(settings)),
      router_(std::move(router)),
      state_(std::move(state)),
      scriptRunner_(std::move(scriptRunner)),
      banner_(std::move(banner)),
      output_(std::move(output)),
      input_(inputFd) {
    // Checked once here; the pointers are const members, so the other methods use them without a
    // null test.
    if (!initializer_ || !lifetime_ || !consoleReader_ || !settings_ || !router_ || !state_ ||
        !scriptRunner_ || !banner_ || !output_) {
        throw std::invalid_argument("DiagnosticsReplService needs all of its services.");
    }
}

void DiagnosticsReplService::StartUp() {
    initializer_->EmitStartLine();
}

void DiagnosticsReplService::ExecuteAsync(const Lumiq::Coord::CancellationToken& workerToken) {
    // As in run mode 3: the stop request, not only the host's later stop of this worker, ends the input.
    const auto stopping = Services::FrontEndStopping::Link(workerToken, *lifetime_);
    // The token comes from the local `stopping`, which lives to the end of this method and so
    // outlasts each wait on the token below.
    const Lumiq::Coord::CancellationToken stoppingToken = stopping.Token();
    if (initializer_->InitializeAsync(stoppingToken)) {
        const auto& scriptPath = settings_->ScriptPath();
        if (scriptPath && !scriptPath->empty()) {
            try {
                scriptRunner_->RunAsync(*scriptPath, stoppingToken);
            } catch (const Lumiq::Coord::OperationCanceledException&) {
                // A cancellation that the stop did not cause is a real failure: it is rethrown and
                // leaves the body before StopApplication is called.
                if (!stoppingToken.IsCancellationRequested()) {
                    throw;
                }
            }
        } else {
            RunInteractiveAsync(stoppingToken);
        }
    }
    // Also reached after an absorbed cancellation, when a stop is already under way.
    lifetime_->StopApplication();
}

void DiagnosticsReplService::RunInteractiveAsync(const Lumiq::Coord::CancellationToken& stoppingToken) {
    banner_->RenderAsync(stoppingToken);
    try {
        PromptLoop(stoppingToken);
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        if (!stoppingToken.IsCancellationRequested()) {
            throw;
        }
        // The stop ended a read or a line in progress: the loop is over.
    }
}

void DiagnosticsReplService::PromptLoop(const Lumiq::Coord::CancellationToken& stoppingToken) {
    bool atStart = true;  // no line read yet: a byte-order mark may lead the input
    while (!stoppingToken.IsCancellationRequested()) {
        output_->Write(kPrompt);
        std::optional<std::string> line;
        try {
            line = consoleReader_->ReadLineAsync(input_, stoppingToken);
        } catch (const Utils::ConsoleLineTooLongException& e) {
            // The overlong line was the first line of the input if none came before it, so the
            // flag is cleared here too. Otherwise a mark on the following line would be dropped as
            // if it led the input.
            atStart = false;
            output_->WriteLine(std::string("[repl] error: ") + e.what());
            continue;
        }
        // No value is the end of the input; an empty string is only a blank line and brings the
        // prompt back.
        if (!line) {
            return;
        }
        // Reads and clears the flag in one step, so only the first line is examined for a mark,
        // even if that line turns out to be blank.
        if (std::exchange(atStart, false)) {
            Lumiq::Text::DropUtf8ByteOrderMark(*line);
        }
        // This view points into `line`, so the mark has to be dropped before it is taken; changing
        // the string afterwards would upset the view.
        const std::string_view trimmed = Lumiq::Text::TrimUnicodeWhiteSpace(*line);
        if (trimmed.empty()) {
            continue;
        }
        // An exact match after trimming: "  :quit " ends the loop, while ":QUIT" and ":quit now"
        // go on to the history and the router.
        if (trimmed == ":quit" || trimmed == ":exit") {
            return;
        }
        state_->AddHistory(std::string(trimmed));
        router_->RouteAsync(trimmed, stoppingToken);
    }
}

}  // namespace Lumiqhost::Diagnostics::Repl
