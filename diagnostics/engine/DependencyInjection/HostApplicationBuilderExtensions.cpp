#include "diagnostics/engine/DependencyInjection/HostApplicationBuilderExtensions.hpp"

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
    diagnostics->CameraFileLookup = std::make_shared<Services::CameraFileLookup>(
        services.OperationQueue, services.Camera.SdkLifecycleOperation, services.Camera.DirectoryOperation,
        *services.LoggerFactory);
    diagnostics->TempDirectoryCleanup =
        std::make_shared<Services::TempDirectoryCleanup>(*services.LoggerFactory);
    diagnostics->StateSignalTracker =
        std::make_shared<Services::DiagnosticsStateSignalTracker>(*services.LoggerFactory);
    services.EventObservers.push_back(diagnostics->StateSignalTracker);
    services.DiagnosticsEngine = diagnostics;
    return builder;
}

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
