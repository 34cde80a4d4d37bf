#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/lumiqhost/Hosting/CameraLayerServices.hpp"
#include "base/coord/IMonotonicClock.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/host/IHostedService.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "base/util/CancellableConsoleReader.hpp"
#include "base/util/Git/GitVersion.hpp"
#include "base/util/ITimerFactory.hpp"
#include "camera/Canon/Events/ICanonEventObserver.hpp"
#include "camera/SocketServer/INotificationSubscriptions.hpp"
#include "camera/SocketServer/ISocketNotificationSink.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "sdk/Canon/CanonExecutorThreadValidator.hpp"
#include "sdk/Canon/CanonInFlightOperationTracker.hpp"
#include "sdk/Canon/CanonOperationQueue.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Canon/Threading/EdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/LockingStrategyFactory.hpp"
#include "sdk/EDSDKLib/Utils/IEdsdkPlatformCleanup.hpp"
#include "sdk/Infrastructure/MainLoop/LumiqServerMainLoop.hpp"
#include "sdk/Utils/EdsdkVersionResolver.hpp"
#include "sdk/Utils/VersionLogger.hpp"
#include "server/Infrastructure/Command/DependencyInjection/CommandInfrastructureExtensions.hpp"
#include "server/SocketServer/SocketNotificationSink.hpp"
#include "server/SocketServer/SocketService.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"

namespace Lumiqhost::Hosting {

// The process's single instances, filled by the registrations of BuilderExtensions before the host is
// built and read-only afterwards. Members are declared in registration order, so they are destroyed in
// the reverse order when the host is disposed. Empty members are services the run mode does not use.
struct LumiqServerServices {
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> Lifetime;
    std::shared_ptr<Lumiq::Log::LogPipeline> StructuredLog;
    std::shared_ptr<Lumiq::Log::LoggerFactory> LoggerFactory;
    std::shared_ptr<const Configuration::LumiqServerConfiguration> Settings;

    // Where camera notifications go: the null sink unless the server mode registers the socket one.
    std::shared_ptr<SocketServer::ISocketNotificationSink> Notifications;
    std::shared_ptr<SocketServer::INotificationSubscriptions> NotificationSubscriptions;

    // The server mode's front end.
    std::shared_ptr<SocketServer::SocketNotificationSink> NotificationSink;
    std::shared_ptr<SocketServer::SocketService> SocketService;

    // The command pipeline, shared by the socket connections and the console.
    std::optional<Infrastructure::Command::DependencyInjection::CommandInfrastructure> CommandInfrastructure;

    // The camera layer below the command pipeline, in registration order.
    std::shared_ptr<Canon::CanonExecutorThreadValidator> ExecutorThreadValidator;
    std::shared_ptr<Canon::CanonInFlightOperationTracker> InFlightOperationTracker;
    std::shared_ptr<Canon::CanonOperationQueue> OperationQueue;
    std::shared_ptr<Canon::EdsdkRunState> RunState;
    std::shared_ptr<Canon::Threading::EdSdkThreadSynchronization> ThreadSynchronization;
    std::shared_ptr<Canon::Threading::LockingStrategyFactory> LockingStrategyFactory;
    std::shared_ptr<Infrastructure::MainLoop::LumiqServerMainLoop> MainLoop;
    std::shared_ptr<Utils::CancellableConsoleReader> ConsoleReader;
    std::shared_ptr<Utils::EdsdkVersionResolver> VersionResolver;
    std::shared_ptr<Canon::EdsdkPlatformInfo> PlatformInfo;
    std::shared_ptr<EDSDKLib::Utils::IEdsdkPlatformCleanup> PlatformCleanup;
    std::shared_ptr<Utils::ITimerFactory> TimerFactory;
    const Lumiq::Coord::IMonotonicClock* Clock = nullptr;
    std::shared_ptr<const Utils::Git::GitVersion> GitVersion;
    std::shared_ptr<Utils::VersionLogger> VersionLogger;

    // The camera layer above the SDK boundary.
    CameraLayerServices Camera;

    // Observers of the camera events besides the camera layer's own (the diagnostics engine's), given to
    // the event processing when it is made.
    std::vector<std::shared_ptr<Canon::Events::ICanonEventObserver>> EventObservers;
    // The diagnostics engine's services, owned here so they go before the camera layer they use.
    std::shared_ptr<Diagnostics::DependencyInjection::DiagnosticsServices> DiagnosticsEngine;

    // The hosted workers in start order.
    std::vector<std::shared_ptr<Lumiq::Host::IHostedService>> HostedServices;
};

}  // namespace Lumiqhost::Hosting
