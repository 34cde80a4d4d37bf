#include "diagnostics/engine/DependencyInjection/HostApplicationBuilderExtensions.hpp"

#include "base/util/TimerFactory.hpp"
#include "diagnostics/engine/Features/Identity/FileDiscoveredPropertiesStore.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

Hosting::DiagnosticsModeRegistration HostApplicationBuilderExtensions::Registration() {
    Hosting::DiagnosticsModeRegistration registration;
    registration.AddDiagnosticsInfrastructure = [](Hosting::LumiqServerHostBuilder& builder,
                                                   Configuration::RunMode runMode) {
        AddDiagnosticsInfrastructure(builder, runMode);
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

Hosting::LumiqServerHostBuilder& HostApplicationBuilderExtensions::AddDiagnosticsInfrastructure(
    Hosting::LumiqServerHostBuilder& builder, Configuration::RunMode) {
    auto& services = builder.Services();
    auto diagnostics = FromHostServices(services);
    diagnostics->CameraState = std::make_shared<Services::DiagnosticsCameraState>(services.Camera.StateStore);
    const Lumiq::Log::LoggerFactory& loggers = *diagnostics->Loggers;
    // 6. The property prober.
    diagnostics->PropertyProber = std::make_shared<Features::Identity::CameraPropertyProber>(
        diagnostics->Camera.InternalPropertyOperation);
    // 15. The discovered-properties file in the user's private temporary folder.
    diagnostics->DiscoveredPropertiesStore =
        std::make_shared<Features::Identity::FileDiscoveredPropertiesStore>(
            Features::Identity::FileDiscoveredPropertiesStore::DefaultPath(), loggers);
    // 16. The property discovery (its persist thread starts now), an event observer too.
    diagnostics->PropertyDiscovery =
        std::make_shared<Features::Identity::DiagnosticsPropertyDiscoveryService>(
            diagnostics->DiscoveredPropertiesStore, std::make_shared<Utils::TimerFactory>(), loggers);
    services.EventObservers.push_back(diagnostics->PropertyDiscovery);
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
