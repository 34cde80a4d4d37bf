#pragma once

#include <memory>

#include "base/coord/IMonotonicClock.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/log/LoggerFactory.hpp"
#include "base/util/CancellableConsoleReader.hpp"
#include "base/util/Git/IGitVersion.hpp"
#include "camera/Canon/CameraLayerInterfaces.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsDispatcher.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsInitializer.hpp"
#include "diagnostics/engine/Features/Identity/CameraPropertyProber.hpp"
#include "diagnostics/engine/Features/Identity/DiagnosticsPropertyDiscoveryService.hpp"
#include "diagnostics/engine/Features/Identity/IDiscoveredPropertiesStore.hpp"
#include "diagnostics/engine/Features/Meta/CommandDescriptorProviderHandle.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsBusyRetryService.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureOrchestrator.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureSignalTracker.hpp"
#include "diagnostics/engine/Features/SpeedTest/IDiagnosticsCaptureOptions.hpp"
#include "diagnostics/engine/Features/SpeedTest/LatencyTrendService.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsRequestReader.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"
#include "diagnostics/engine/Services/CameraFileLookup.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "diagnostics/engine/Services/DiagnosticsStateSignalTracker.hpp"
#include "diagnostics/engine/Services/TempDirectoryCleanup.hpp"
#include "sdk/Canon/CanonOperationQueue.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {

// The single instances the diagnostics methods are made over: what they use of the host and the camera
// layer, then the engine's own shared services in registration order. Filled once by the registration
// (or by a test), read-only afterwards; handlers copy the members they need at construction. Empty
// members are services a test does not use.
struct DiagnosticsServices {
    // Of the host.
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> Lifetime;
    std::shared_ptr<Lumiq::Log::LoggerFactory> Loggers;
    std::shared_ptr<const Configuration::LumiqServerConfiguration> Settings;
    std::shared_ptr<Utils::CancellableConsoleReader> ConsoleReader;
    std::shared_ptr<const Utils::Git::IGitVersion> GitVersion;
    std::shared_ptr<Utils::IEdsdkVersionResolver> VersionResolver;
    const Lumiq::Coord::IMonotonicClock* Clock = nullptr;

    // Of the camera layer.
    std::shared_ptr<Canon::CanonOperationQueue> OperationQueue;
    std::shared_ptr<Canon::EdsdkRunState> RunState;
    Canon::CameraLayerInterfaces Camera;

    // The engine's own, in registration order.
    std::shared_ptr<Dispatcher::DiagnosticsInitializer> Initializer;
    std::shared_ptr<Dispatcher::DiagnosticsDispatcher> Dispatcher;
    std::shared_ptr<Protocol::IDiagnosticsResponseWriter> ResponseWriter;
    std::shared_ptr<Protocol::IDiagnosticsRequestReader> RequestReader;
    std::shared_ptr<Services::DiagnosticsCameraState> CameraState;
    std::shared_ptr<Features::Identity::CameraPropertyProber> PropertyProber;
    std::shared_ptr<Features::Meta::CommandDescriptorProviderHandle> CommandDescriptors;
    std::shared_ptr<Services::TempDirectoryCleanup> TempDirectoryCleanup;
    std::shared_ptr<Services::DiagnosticsStateSignalTracker> StateSignalTracker;
    std::shared_ptr<Services::CameraFileLookup> CameraFileLookup;
    std::shared_ptr<Features::SpeedTest::DiagnosticsBusyRetryService> BusyRetryService;
    std::shared_ptr<Features::SpeedTest::LatencyTrendService> LatencyTrendService;
    std::shared_ptr<const Features::SpeedTest::IDiagnosticsCaptureOptions> CaptureOptions;
    std::shared_ptr<Features::SpeedTest::DiagnosticsCaptureOrchestrator> CaptureOrchestrator;
    std::shared_ptr<Features::SpeedTest::DiagnosticsCaptureSignalTracker> CaptureSignalTracker;
    std::shared_ptr<Features::Identity::IDiscoveredPropertiesStore> DiscoveredPropertiesStore;
    std::shared_ptr<Features::Identity::DiagnosticsPropertyDiscoveryService> PropertyDiscovery;
};

}  // namespace Lumiqhost::Diagnostics::DependencyInjection
