#include "diagnostics/engine/DependencyInjection/HostApplicationBuilderExtensions.hpp"

#include <unistd.h>

#include "base/coord/SystemMonotonicClock.hpp"
#include "base/util/TimerFactory.hpp"
#include "diagnostics/engine/DependencyInjection/GeneratedDiagnosticsHandlers.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsConsoleService.hpp"
#include "diagnostics/engine/Features/Identity/FileDiscoveredPropertiesStore.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureOptions.hpp"
#include "diagnostics/engine/Logging/DiagnosticsConsoleFormatter.hpp"
#include "diagnostics/engine/Protocol/DiagnosticsRequestReader.hpp"
#include "diagnostics/engine/Protocol/DiagnosticsResponseWriter.hpp"
#include "diagnostics/engine/Repl/DependencyInjection/HostApplicationBuilderExtensions.hpp"
#include "diagnostics/engine/Repl/Output/ReplConsoleFormatter.hpp"
#include "diagnostics/engine/Repl/ReplState.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

namespace {

std::shared_ptr<Features::SpeedTest::DiagnosticsCaptureOrchestrator> MakeCaptureOrchestrator(
    const DiagnosticsServices& diagnostics) {
    using Orchestrator = Features::SpeedTest::DiagnosticsCaptureOrchestrator;
    const auto& camera = diagnostics.Camera;
    return std::make_shared<Orchestrator>(Orchestrator::Collaborators{
        camera.SdkLifecycleOperation,
        camera.SessionOperation,
        camera.ShutterOperation,
        camera.DirectoryOperation,
        camera.DownloadMonitor,
        [lookup = diagnostics.CameraFileLookup](const auto& item, const auto& volume,
                                                std::string_view fileName,
                                                const Lumiq::Coord::CancellationToken& token) {
            return lookup->FindAllFilesByNameAsync(item, volume, fileName, token);
        },
        diagnostics.BusyRetryService,
        diagnostics.LatencyTrendService,
        diagnostics.TempDirectoryCleanup,
        diagnostics.CaptureSignalTracker,
        diagnostics.ResponseWriter,
        diagnostics.Loggers->CreateLogger(Orchestrator::kSourceContext),
        diagnostics.CaptureOptions,
        Services::SystemUtcClock(),
        {},
        nullptr});
}

}  // namespace

Hosting::DiagnosticsModeRegistration HostApplicationBuilderExtensions::Registration() {
    Hosting::DiagnosticsModeRegistration registration;
    // The one REPL state of run mode 4: made with the first console formatter by the logging set-up, then
    // handed to the REPL's registration (both on the main thread, formatter first).
    auto replState = std::make_shared<std::shared_ptr<Repl::ReplState>>();
    registration.ConsoleFormatter = [replState](
                                        const Configuration::LumiqServerConfiguration& settings,
                                        std::shared_ptr<const Lumiq::Log::ILogEventFormatter> lineFormatter)
        -> std::shared_ptr<const Lumiq::Log::ILogEventFormatter> {
        if (!Configuration::IsDiagnosticsMode(settings.RunMode())) {
            return nullptr;
        }
        auto formatter =
            std::make_shared<const Logging::DiagnosticsConsoleFormatter>(std::move(lineFormatter));
        if (settings.RunMode() != Configuration::RunMode::DiagnosticsRepl) {
            return formatter;
        }
        if (!*replState) {
            const auto& scriptPath = settings.ScriptPath();
            *replState = std::make_shared<Repl::ReplState>(scriptPath.has_value() && !scriptPath->empty());
        }
        return std::make_shared<const Repl::Output::ReplConsoleFormatter>(std::move(formatter), *replState);
    };
    registration.AddDiagnosticsInfrastructure = [replState](Hosting::LumiqServerHostBuilder& builder,
                                                            Configuration::RunMode runMode) {
        AddDiagnosticsInfrastructure(builder, runMode);
        if (runMode == Configuration::RunMode::DiagnosticsRepl) {
            Repl::DependencyInjection::HostApplicationBuilderExtensions::AddDiagnosticsReplInfrastructure(
                builder, *replState);
        }
    };
    return registration;
}

std::shared_ptr<DiagnosticsServices> HostApplicationBuilderExtensions::FromHostServices(
    const Hosting::LumiqServerServices& services) {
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
    diagnostics->Camera = services.Camera;
    return diagnostics;
}

void HostApplicationBuilderExtensions::AddDiagnosticsServices(DiagnosticsServices& diagnostics) {
    const Lumiq::Log::LoggerFactory& loggers = *diagnostics.Loggers;
    // 3. The response writer (made first: the start-up, the dispatcher and the methods write through it).
    diagnostics.ResponseWriter = std::make_shared<Protocol::DiagnosticsResponseWriter>(
        loggers.CreateLogger(Protocol::DiagnosticsResponseWriter::kSourceContext));
    // 5. The active camera.
    diagnostics.CameraState =
        std::make_shared<Services::DiagnosticsCameraState>(diagnostics.Camera.StateStore);
    // 6. The property prober.
    diagnostics.PropertyProber = std::make_shared<Features::Identity::CameraPropertyProber>(
        diagnostics.Camera.InternalPropertyOperation);
    // 7. CameraFileLookup
    diagnostics.CameraFileLookup = std::make_shared<Services::CameraFileLookup>(
        diagnostics.OperationQueue, diagnostics.Camera.SdkLifecycleOperation,
        diagnostics.Camera.DirectoryOperation, loggers);
    // 8. DiagnosticsBusyRetryService
    diagnostics.BusyRetryService = std::make_shared<Features::SpeedTest::DiagnosticsBusyRetryService>(
        diagnostics.Clock != nullptr ? *diagnostics.Clock : Lumiq::Coord::SystemMonotonicClock::Instance());
    // 9. LatencyTrendService
    diagnostics.LatencyTrendService = std::make_shared<Features::SpeedTest::LatencyTrendService>();
    // 10. IDiagnosticsCaptureOptions
    diagnostics.CaptureOptions = std::make_shared<const Features::SpeedTest::DiagnosticsCaptureOptions>();
    // 11. DiagnosticsCaptureOrchestrator: made after 12 and 14, which it uses.
    // 12. TempDirectoryCleanup
    diagnostics.TempDirectoryCleanup = std::make_shared<Services::TempDirectoryCleanup>(loggers);
    // 13. DiagnosticsStateSignalTracker (an event observer too, see AddDiagnosticsInfrastructure)
    diagnostics.StateSignalTracker = std::make_shared<Services::DiagnosticsStateSignalTracker>(loggers);
    // 14. DiagnosticsCaptureSignalTracker (an event observer too)
    diagnostics.CaptureSignalTracker =
        std::make_shared<Features::SpeedTest::DiagnosticsCaptureSignalTracker>();
    // 11. Only over the camera layer's operations: services made without them (a test of other methods)
    // get no speed test.
    if (diagnostics.Camera.SdkLifecycleOperation && diagnostics.Camera.SessionOperation &&
        diagnostics.Camera.ShutterOperation && diagnostics.Camera.DirectoryOperation &&
        diagnostics.Camera.DownloadMonitor) {
        diagnostics.CaptureOrchestrator = MakeCaptureOrchestrator(diagnostics);
    }
    // 15. The discovered-properties file in the user's private temporary folder (when that folder cannot
    // be used, a store that keeps nothing: the methods that need no folder still answer).
    diagnostics.DiscoveredPropertiesStore =
        Features::Identity::FileDiscoveredPropertiesStore::AtDefaultPath(loggers);
    // 16. The property discovery (its persist thread starts now; an event observer too).
    diagnostics.PropertyDiscovery = std::make_shared<Features::Identity::DiagnosticsPropertyDiscoveryService>(
        diagnostics.DiscoveredPropertiesStore, std::make_shared<Utils::TimerFactory>(), loggers);
    // 17. The command descriptors, made at their first use from the handlers handed over below.
    diagnostics.CommandDescriptors = std::make_shared<Features::Meta::CommandDescriptorProviderHandle>();
    // 19. The handlers, in the order of the method table.
    auto handlers = AddGeneratedDiagnosticsHandlers(diagnostics);
    diagnostics.CommandDescriptors->SetHandlers(handlers);
    // 2. The dispatcher (its method table fixed now: a duplicate name stops the start here).
    diagnostics.Dispatcher = std::make_shared<Dispatcher::DiagnosticsDispatcher>(
        handlers, diagnostics.ResponseWriter,
        loggers.CreateLogger(Dispatcher::DiagnosticsDispatcher::kSourceContext));
    // 1. The start-up.
    diagnostics.Initializer = std::make_shared<Dispatcher::DiagnosticsInitializer>(diagnostics, handlers);
}

Hosting::LumiqServerHostBuilder& HostApplicationBuilderExtensions::AddDiagnosticsInfrastructure(
    Hosting::LumiqServerHostBuilder& builder, Configuration::RunMode runMode) {
    auto& services = builder.Services();
    auto diagnostics = FromHostServices(services);
    AddDiagnosticsServices(*diagnostics);
    // 4. The request reader over standard input.
    diagnostics->RequestReader = std::make_shared<Protocol::DiagnosticsRequestReader>(
        diagnostics->ResponseWriter, diagnostics->ConsoleReader, STDIN_FILENO);
    // 13, 14, 16. The engine's camera-event observers.
    services.EventObservers.push_back(diagnostics->StateSignalTracker);
    services.EventObservers.push_back(diagnostics->CaptureSignalTracker);
    services.EventObservers.push_back(diagnostics->PropertyDiscovery);
    // 18. The run-mode-3 worker; run mode 4 reads its commands through the REPL's worker instead.
    if (runMode != Configuration::RunMode::DiagnosticsRepl) {
        builder.AddHostedService(std::make_shared<Dispatcher::DiagnosticsConsoleService>(
            diagnostics->RequestReader, diagnostics->Dispatcher, diagnostics->Initializer,
            diagnostics->Lifetime,
            diagnostics->Loggers->CreateLogger(Dispatcher::DiagnosticsConsoleService::kSourceContext)));
    }
    // The host destroys the engine's services before the camera layer: the discovery's final save runs
    // then, although the event processing still holds the service as an observer.
    services.DiagnosticsEngine =
        std::shared_ptr<DiagnosticsServices>(diagnostics.get(), [diagnostics](DiagnosticsServices* engine) {
            if (engine->PropertyDiscovery) {
                engine->PropertyDiscovery->DisposeAsync();
            }
        });
    return builder;
}

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
