#include "diagnostics/engine/DependencyInjection/HostApplicationBuilderExtensions.hpp"

#include "base/coord/SystemMonotonicClock.hpp"
#include "base/util/TimerFactory.hpp"
#include "diagnostics/engine/DependencyInjection/GeneratedDiagnosticsHandlers.hpp"
#include "diagnostics/engine/Features/Identity/FileDiscoveredPropertiesStore.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureOptions.hpp"
#include "diagnostics/engine/Protocol/DiagnosticsResponseWriter.hpp"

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

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
