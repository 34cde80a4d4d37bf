/*
 * Connects the diagnostics engine to the host assembly through two callbacks that share one slot
 * for the REPL state. The first wraps the console line formatter during the logging set-up and, in
 * the REPL mode, fills the slot. The second runs later: it gathers the host's services into the
 * engine's own record, lets the engine add its parts, and registers observers and a worker with
 * the builder. The finished record is then stored in the host's services, where its release also
 * triggers the property discovery's disposal.
 */
#include "app/lumiqhost/Hosting/DiagnosticsEngineRegistration.hpp"

#include <unistd.h>

#include "diagnostics/engine/DependencyInjection/HostApplicationBuilderExtensions.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsConsoleService.hpp"
#include "diagnostics/engine/Logging/DiagnosticsConsoleFormatter.hpp"
#include "diagnostics/engine/Protocol/DiagnosticsRequestReader.hpp"
#include "diagnostics/engine/Repl/DependencyInjection/HostApplicationBuilderExtensions.hpp"
#include "diagnostics/engine/Repl/Output/ReplConsoleFormatter.hpp"
#include "diagnostics/engine/Repl/ReplState.hpp"

namespace Lumiqhost::Hosting {

using Diagnostics::DependencyInjection::DiagnosticsServices;

// The slot is a pointer to a pointer because both lambdas capture by value: each holds the same
// outer pointer, so a state stored by one is seen by the other, even after the registration has
// been copied. Each call of Registration() makes a new, separate slot.
DiagnosticsModeRegistration DiagnosticsEngineRegistration::Registration() {
    DiagnosticsModeRegistration registration;
    // The one REPL state of run mode 4: made with the first console formatter by the logging set-up, then
    // handed to the REPL's registration (both on the main thread, formatter first).
    auto replState = std::make_shared<std::shared_ptr<Diagnostics::Repl::ReplState>>();
    registration.ConsoleFormatter = [replState](
                                        const Configuration::LumiqServerConfiguration& settings,
                                        std::shared_ptr<const Lumiq::Log::ILogEventFormatter> lineFormatter)
        -> std::shared_ptr<const Lumiq::Log::ILogEventFormatter> {
        // A null result means that the engine has no formatter for this run mode. The line
        // formatter passed in is then simply dropped.
        if (!Configuration::IsDiagnosticsMode(settings.RunMode())) {
            return nullptr;
        }
        auto formatter = std::make_shared<const Diagnostics::Logging::DiagnosticsConsoleFormatter>(
            std::move(lineFormatter));
        // Run mode 3 uses the diagnostics formatter as it is; the REPL mode puts a second
        // formatter around it.
        if (settings.RunMode() != Configuration::RunMode::DiagnosticsRepl) {
            return formatter;
        }
        // Only the first call makes the state, so further formatters share it. The flag passed in
        // is true only for a script path that is present and not empty: no path and "" both give
        // false, "a.txt" gives true.
        if (!*replState) {
            const auto& scriptPath = settings.ScriptPath();
            *replState = std::make_shared<Diagnostics::Repl::ReplState>(scriptPath.has_value() &&
                                                                        !scriptPath->empty());
        }
        return std::make_shared<const Diagnostics::Repl::Output::ReplConsoleFormatter>(std::move(formatter),
                                                                                       *replState);
    };
    registration.AddDiagnosticsInfrastructure = [replState](LumiqServerHostBuilder& builder,
                                                            Configuration::RunMode runMode) {
        // Has to run first, because it sets the DiagnosticsEngine member that the REPL
        // registration below reads. The slot is also read only at this point, so it holds whatever
        // the formatter callback has stored by then.
        AddDiagnosticsInfrastructure(builder, runMode);
        if (runMode == Configuration::RunMode::DiagnosticsRepl) {
            builder.AddHostedService(
                Diagnostics::Repl::DependencyInjection::HostApplicationBuilderExtensions::
                    AddDiagnosticsReplInfrastructure(builder.Services().DiagnosticsEngine, *replState));
        }
    };
    return registration;
}

// Fills only the part of the record that the host already owns; the engine's own members are left
// for AddDiagnosticsServices. The values are taken at the time of the call, so a camera operation
// set in the host's services afterwards does not appear in the record.
std::shared_ptr<DiagnosticsServices> DiagnosticsEngineRegistration::FromHostServices(
    const LumiqServerServices& services) {
    auto diagnostics = std::make_shared<DiagnosticsServices>();
    diagnostics->Lifetime = services.Lifetime;
    diagnostics->Loggers = services.LoggerFactory;
    diagnostics->Settings = services.Settings;
    diagnostics->ConsoleReader = services.ConsoleReader;
    diagnostics->GitVersion = services.GitVersion;
    diagnostics->VersionResolver = services.VersionResolver;
    diagnostics->Clock = services.Clock;
    diagnostics->OperationQueue = services.OperationQueue;
    diagnostics->RunState = services.RunState;
    diagnostics->Camera = services.Camera.Interfaces();
    return diagnostics;
}

LumiqServerHostBuilder& DiagnosticsEngineRegistration::AddDiagnosticsInfrastructure(
    LumiqServerHostBuilder& builder, Configuration::RunMode runMode) {
    auto& services = builder.Services();
    auto diagnostics = FromHostServices(services);
    // Comes before everything below, which reads members that FromHostServices leaves unset: the
    // response writer, the trackers, the property discovery, the dispatcher and the initializer.
    Diagnostics::DependencyInjection::HostApplicationBuilderExtensions::AddDiagnosticsServices(*diagnostics);
    // 4. The request reader over standard input.
    diagnostics->RequestReader = std::make_shared<Diagnostics::Protocol::DiagnosticsRequestReader>(
        diagnostics->ResponseWriter, diagnostics->ConsoleReader, STDIN_FILENO);
    // 13, 14, 16. The engine's camera-event observers.
    services.EventObservers.push_back(diagnostics->StateSignalTracker);
    services.EventObservers.push_back(diagnostics->CaptureSignalTracker);
    services.EventObservers.push_back(diagnostics->PropertyDiscovery);
    // 18. The run-mode-3 worker; run mode 4 reads its commands through the REPL's worker instead.
    if (runMode != Configuration::RunMode::DiagnosticsRepl) {
        // The builder drops a worker whose class is already registered, so a repeated registration
        // would not start a second console worker.
        builder.AddHostedService(std::make_shared<Diagnostics::Dispatcher::DiagnosticsConsoleService>(
            diagnostics->RequestReader, diagnostics->Dispatcher, diagnostics->Initializer,
            diagnostics->Lifetime,
            diagnostics->Loggers->CreateLogger(
                Diagnostics::Dispatcher::DiagnosticsConsoleService::kSourceContext)));
    }
    // The host destroys the engine's services before the camera layer: the discovery's final save runs
    // then, although the event processing still holds the service as an observer.
    services.DiagnosticsEngine =
        std::shared_ptr<DiagnosticsServices>(diagnostics.get(), [diagnostics](DiagnosticsServices* engine) {
            // This deleter frees no memory itself: the captured pointer owns the record and keeps
            // it alive during the call. It runs when the last copy of the DiagnosticsEngine
            // pointer goes, so a copy held elsewhere, for instance by a worker, puts the disposal
            // off until then.
            if (engine->PropertyDiscovery) {
                engine->PropertyDiscovery->DisposeAsync();
            }
        });
    return builder;
}

}  // namespace Lumiqhost::Hosting
