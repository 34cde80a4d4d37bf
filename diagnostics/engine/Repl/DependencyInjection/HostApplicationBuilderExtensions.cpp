/*
 * Builds the REPL's object graph from the diagnostics engine's services. The order of the
 * statements is the order of dependency: each object is made before the ones that take it. The
 * prompt's router and the script runner share one parser, one dispatch executor and one JSON line
 * reader, so a request takes the same path whether typed or scripted. The worker returned at the
 * end holds the top of the graph through shared pointers.
 */
#include "diagnostics/engine/Repl/DependencyInjection/HostApplicationBuilderExtensions.hpp"

#include <stdexcept>

#include <unistd.h>

#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/Repl/DiagnosticsReplService.hpp"
#include "diagnostics/engine/Repl/Dispatch/DiagnosticsScriptRunner.hpp"
#include "diagnostics/engine/Repl/Dispatch/JsonLineReader.hpp"
#include "diagnostics/engine/Repl/Dispatch/ReplDispatchExecutor.hpp"
#include "diagnostics/engine/Repl/MetaCommandExecutor.hpp"
#include "diagnostics/engine/Repl/Output/ConsoleScreen.hpp"
#include "diagnostics/engine/Repl/Output/TextWriterReplOutput.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandCatalog.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandParser.hpp"
#include "diagnostics/engine/Repl/ReplBannerRenderer.hpp"
#include "diagnostics/engine/Repl/ReplLineRouter.hpp"

namespace Lumiqhost::Diagnostics::Repl::DependencyInjection {

std::shared_ptr<Lumiq::Host::IHostedService>
HostApplicationBuilderExtensions::AddDiagnosticsReplInfrastructure(
    const std::shared_ptr<const Diagnostics::DependencyInjection::DiagnosticsServices>& diagnostics,
    std::shared_ptr<ReplState> state) {
    // Checked before anything is built, so a wrong order of set-up ends here with a clear message
    // and not at a null pointer further down.
    if (!diagnostics || !diagnostics->Dispatcher || !diagnostics->ResponseWriter ||
        !diagnostics->CameraState) {
        throw std::logic_error("The REPL is registered after the diagnostics engine's services.");
    }
    if (!state) {
        // Uses the same test as the worker's choice between script and prompt: a path that is set
        // and not empty. An empty path gives false and the worker prompts; "a.repl" gives true and
        // the worker plays it. The two tests must stay alike.
        const auto& scriptPath = diagnostics->Settings->ScriptPath();
        state = std::make_shared<ReplState>(scriptPath.has_value() && !scriptPath->empty());
    }

    const auto output = std::make_shared<Output::TextWriterReplOutput>(STDOUT_FILENO);
    // Parser and meta commands share this one catalogue, so both work from the dispatcher's own
    // handlers.
    const auto catalog =
        std::make_shared<const Parsing::ReplCommandCatalog>(diagnostics->Dispatcher->Handlers());
    const auto parser = std::make_shared<Parsing::ReplCommandParser>(catalog, output);
    const auto dispatch = std::make_shared<Dispatch::ReplDispatchExecutor>(diagnostics->Dispatcher, state);
    // Takes the engine's response writer, not the REPL output: a bad JSON line is answered with an
    // error envelope, not with plain text.
    const auto jsonLineReader = std::make_shared<Dispatch::JsonLineReader>(diagnostics->ResponseWriter);
    const auto scriptRunner =
        std::make_shared<Dispatch::DiagnosticsScriptRunner>(dispatch, jsonLineReader, parser, output);
    const auto metaCommands = std::make_shared<MetaCommandExecutor>(
        diagnostics->Lifetime, state, catalog, diagnostics->CameraState, diagnostics->Settings, scriptRunner,
        output, [] { Output::ConsoleScreen::TryClear(STDOUT_FILENO); });
    const auto router = std::make_shared<ReplLineRouter>(metaCommands, jsonLineReader, parser, dispatch);
    const auto banner = std::make_shared<ReplBannerRenderer>(
        diagnostics->GitVersion, diagnostics->VersionResolver, diagnostics->CameraState, output,
        diagnostics->Loggers->CreateLogger(ReplBannerRenderer::kSourceContext));
    // This must be the state given to the executor and the meta commands; a second one would split
    // off the history that the prompt loop fills.
    return std::make_shared<DiagnosticsReplService>(diagnostics->Initializer, diagnostics->Lifetime,
                                                    diagnostics->ConsoleReader, diagnostics->Settings, router,
                                                    state, scriptRunner, banner, output, STDIN_FILENO);
}

}  // namespace Lumiqhost::Diagnostics::Repl::DependencyInjection
