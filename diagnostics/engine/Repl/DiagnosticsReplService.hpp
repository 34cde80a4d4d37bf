#pragma once

#include <memory>
#include <string_view>

#include <unistd.h>

#include "base/host/BackgroundWorker.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
#include "base/util/CancellableConsoleReader.hpp"
#include "base/util/TextLineReader.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsInitializer.hpp"
#include "diagnostics/engine/Repl/Dispatch/DiagnosticsScriptRunner.hpp"
#include "diagnostics/engine/Repl/Output/IReplOutput.hpp"
#include "diagnostics/engine/Repl/ReplBannerRenderer.hpp"
#include "diagnostics/engine/Repl/ReplLineRouter.hpp"
#include "diagnostics/engine/Repl/ReplState.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"

namespace Lumiqhost::Diagnostics::Repl {

// The worker of run mode 4, on a thread of its own (the start-up's first line excepted: that is the
// worker's start-up step, on the thread that starts it): the diagnostics start-up, then either the script
// named by ScriptPath (no banner, no prompt) or the interactive loop over the input descriptor (standard
// input): banner, then "diag> ", one line, handle it to the end, "diag> " again. The loop ends at the end
// of the input, at a bare ":quit" or ":exit" (not kept in the history) and at the stop request (the
// lifetime's StopRequested or the worker's stop token: no later line is read); every other
// non-blank line goes into the history before it is handled. A UTF-8 byte-order mark at the very start
// of the input is no part of the first line. A line over the input's limit is skipped
// with an error line. When the start-up failed, the script is done or the loop ended, the worker asks
// the host to stop. A cancellation while stopping is absorbed; any other failure ends the body (the host
// logs it and stops).
class DiagnosticsReplService final : public Lumiq::Host::BackgroundWorker {
  public:
    DiagnosticsReplService(std::shared_ptr<Dispatcher::DiagnosticsInitializer> initializer,
                           std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime,
                           std::shared_ptr<Utils::CancellableConsoleReader> consoleReader,
                           std::shared_ptr<const Configuration::LumiqServerConfiguration> settings,
                           std::shared_ptr<ReplLineRouter> router, std::shared_ptr<ReplState> state,
                           std::shared_ptr<Dispatch::DiagnosticsScriptRunner> scriptRunner,
                           std::shared_ptr<ReplBannerRenderer> banner,
                           std::shared_ptr<Output::IReplOutput> output, int inputFd = STDIN_FILENO);

    void RunInteractiveAsync(const Lumiq::Coord::CancellationToken& stoppingToken);

    const std::shared_ptr<ReplState>& State() const noexcept { return state_; }

  protected:
    void StartUp() override;
    void ExecuteAsync(const Lumiq::Coord::CancellationToken& workerToken) override;

  private:
    // The loop's body; a cancellation passes to RunInteractiveAsync.
    void PromptLoop(const Lumiq::Coord::CancellationToken& stoppingToken);

    const std::shared_ptr<Dispatcher::DiagnosticsInitializer> initializer_;
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime_;
    const std::shared_ptr<Utils::CancellableConsoleReader> consoleReader_;
    const std::shared_ptr<const Configuration::LumiqServerConfiguration> settings_;
    const std::shared_ptr<ReplLineRouter> router_;
    const std::shared_ptr<ReplState> state_;
    const std::shared_ptr<Dispatch::DiagnosticsScriptRunner> scriptRunner_;
    const std::shared_ptr<ReplBannerRenderer> banner_;
    const std::shared_ptr<Output::IReplOutput> output_;
    Utils::TextLineReader input_;  // the worker's thread only
};

}  // namespace Lumiqhost::Diagnostics::Repl
