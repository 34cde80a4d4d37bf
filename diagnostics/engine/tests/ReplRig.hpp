/*
 * Wires a whole REPL in memory for the tests, from the typed line to the captured answer. A line
 * enters at the router, which hands it to the meta commands, the JSON line reader or the command
 * parser; requests go on through the dispatch executor to the dispatcher and its handlers, and the
 * answers end up in the capturing log. Messages for the person at the prompt go to the recording
 * output instead. Members are initialised in the order of their declaration and build on one
 * another, so that order is part of the wiring.
 */
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/host/ApplicationLifetime.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsDispatcher.hpp"
#include "diagnostics/engine/Repl/Dispatch/DiagnosticsScriptRunner.hpp"
#include "diagnostics/engine/Repl/Dispatch/JsonLineReader.hpp"
#include "diagnostics/engine/Repl/Dispatch/ReplDispatchExecutor.hpp"
#include "diagnostics/engine/Repl/MetaCommandExecutor.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandCatalog.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandParser.hpp"
#include "diagnostics/engine/Repl/ReplLineRouter.hpp"
#include "diagnostics/engine/Repl/ReplState.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "diagnostics/engine/tests/ReplTestSupport.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "testing/FakeMonotonicClock.hpp"

namespace Lumiqhost::Diagnostics::Repl {

// The REPL's services as the registration wires them, over the real dispatcher and response writer (into
// a capturing log), the twelve methods as fakes that answer each request with an error "echo" whose
// message is the parameters' JSON ("" without), a store without cameras, a fake clock and a recording
// output.
struct ReplRig {
    static void Echo(const Contracts::Requests::DiagnosticsApiRequest& request,
                     Protocol::IDiagnosticsResponseWriter& writer, const Lumiq::Coord::CancellationToken&) {
        // A request without an id is answered with an empty one, and one without parameters with
        // an empty message. The answer is an error on purpose of the fake: its code "echo" shows
        // that the request reached a handler.
        writer.WriteErrorAsync(request.Id().value_or(""), "echo",
                               request.Parameters() ? request.Parameters()->ToJsonText() : "");
    }

    // The default argument is evaluated for each rig, so rigs built without arguments do not share
    // one handler list. A scriptPath of nullopt means that no script was given, which the status
    // tells apart from an empty path.
    explicit ReplRig(std::vector<std::shared_ptr<IDiagnosticsHandler>> methods = TwelveMethodHandlers(&Echo),
                     std::optional<std::string> scriptPath = std::nullopt)
        : handlers(std::move(methods)), settings(MakeSettings(std::move(scriptPath))) {}

    static std::shared_ptr<const Configuration::LumiqServerConfiguration> MakeSettings(
        std::optional<std::string> scriptPath) {
        auto configuration = std::make_shared<Configuration::LumiqServerConfiguration>();
        configuration->SetScriptPath(std::move(scriptPath));
        return configuration;
    }

    // The answers' JSON texts so far.
    std::vector<std::string> Answers() const { return capture.ApiJsons(); }
    // "<id> <code or ok>" of each answer.
    std::vector<std::string> AnswerIds() const {
        std::vector<std::string> ids;
        for (const auto& value : capture.ApiValues()) {
            // Takes the id alone, in the order of the captured answers.
            ids.push_back(Diagnostics::DiagnosticsApiCapture::Text(value, {"id"}));
        }
        return ids;
    }

    // Stands first because the response writer and the log pipeline used further down come from
    // it; being first, it is also destroyed last.
    Diagnostics::DiagnosticsApiCapture capture;
    Lumiq::Testing::FakeMonotonicClock clock{1'000'000'000};
    std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers;
    std::shared_ptr<const Configuration::LumiqServerConfiguration> settings;
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime =
        std::make_shared<Lumiq::Host::ApplicationLifetime>();
    std::shared_ptr<RecordingReplOutput> output = std::make_shared<RecordingReplOutput>();
    // The state measures dispatches on the rig's clock, so a test sets the elapsed time by
    // advancing that clock.
    std::shared_ptr<ReplState> state = std::make_shared<ReplState>(false, clock);
    std::shared_ptr<Lumiq::Log::LoggerFactory> loggers =
        std::make_shared<Lumiq::Log::LoggerFactory>(capture.pipeline);
    std::shared_ptr<Canon::State::CanonStateStore> store =
        std::make_shared<Canon::State::CanonStateStore>(*loggers, std::make_shared<Canon::EdsdkRunState>());
    std::shared_ptr<Services::DiagnosticsCameraState> cameraState =
        std::make_shared<Services::DiagnosticsCameraState>(store);
    std::shared_ptr<Dispatcher::DiagnosticsDispatcher> dispatcher =
        std::make_shared<Dispatcher::DiagnosticsDispatcher>(handlers, capture.writer,
                                                            capture.Logger("Dispatcher"));
    // Built from the dispatcher's own handlers, so help and parsing know the same methods that can
    // be dispatched.
    std::shared_ptr<const Parsing::ReplCommandCatalog> catalog =
        std::make_shared<const Parsing::ReplCommandCatalog>(dispatcher->Handlers());
    std::shared_ptr<Parsing::ReplCommandParser> parser =
        std::make_shared<Parsing::ReplCommandParser>(catalog, output);
    std::shared_ptr<Dispatch::ReplDispatchExecutor> dispatch =
        std::make_shared<Dispatch::ReplDispatchExecutor>(dispatcher, state);
    std::shared_ptr<Dispatch::JsonLineReader> jsonLineReader =
        std::make_shared<Dispatch::JsonLineReader>(capture.writer);
    // Uses the same executor, reader and parser as the router below. That is why ids and the count
    // of commands run on from the prompt into a script and back.
    std::shared_ptr<Dispatch::DiagnosticsScriptRunner> scriptRunner =
        std::make_shared<Dispatch::DiagnosticsScriptRunner>(dispatch, jsonLineReader, parser, output);
    // Must be declared before metaCommands, whose lambda captures this and counts here. The rig
    // therefore has to stay at one address; the atomic member already rules out copying and moving
    // it.
    std::atomic<int> screenClears{0};
    std::shared_ptr<MetaCommandExecutor> metaCommands = std::make_shared<MetaCommandExecutor>(
        lifetime, state, catalog, cameraState, settings, scriptRunner, output, [this] { ++screenClears; });
    std::shared_ptr<ReplLineRouter> router =
        std::make_shared<ReplLineRouter>(metaCommands, jsonLineReader, parser, dispatch);
};

}  // namespace Lumiqhost::Diagnostics::Repl
