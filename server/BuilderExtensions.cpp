/*
 * Builds the process's shared instances into the builder's services and registers the hosted
 * services that run on them. AddLumiqServer is the main path: null notification sink, settings and
 * logging, run mode, command pipeline, camera layer. The order matters because later steps
 * dereference what earlier ones stored, above all the logger factory and the bound settings. The
 * services' Lifetime is read here but not set, so it has to be in place before AddLumiqServer is
 * called.
 */
#include "server/BuilderExtensions.hpp"

#include <stdexcept>

#include "base/coord/SystemMonotonicClock.hpp"
#include "base/util/TimerFactory.hpp"
#include "sdk/Canon/CanonExecutorWorker.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/EdsdkPlatformCleanupFactory.hpp"
#include "server/Configuration/ConfigurationExtensions.hpp"
#include "server/MainThreadId.hpp"
#include "server/SocketServer/NullSocketNotificationSink.hpp"
#include "server/SocketServer/SocketMessageReceivedHandler.hpp"

namespace Lumiqhost {

using Configuration::RunMode;

BuilderExtensions::Builder& BuilderExtensions::AddStructuredLogging(
    Builder& builder, const Logging::StructuredLoggingOptions& options) {
    // ConfigureLogging keeps a log that is already present, so this has to run before
    // AddLumiqServer. Run afterwards, it would replace StructuredLog while the logger factory
    // still rests on the earlier one.
    builder.Services().StructuredLog =
        Logging::StructuredLoggingSetup::AddStructuredLogging(builder.HostConfiguration(), options);
    return builder;
}

BuilderExtensions::Builder& BuilderExtensions::AddLumiqServer(Builder& builder) {
    // The fallback sink of the modes without a socket server; the server mode replaces it.
    auto& services = builder.Services();
    auto nullSink = std::make_shared<SocketServer::NullSocketNotificationSink>();
    // One object fills both roles, so publishing and subscribing always meet at the same sink.
    // AddServerMode has to change the two together for the same reason.
    services.Notifications = nullSink;
    services.NotificationSubscriptions = nullSink;
    Settings settings;
    // Fills the local settings pointer, which is empty until then; AddServerMode dereferences it
    // without a check.
    ConfigureLogging(builder, settings);
    AddServerMode(builder, settings);
    AddInteractiveMode(builder, settings);
    AddDiagnosticsMode(builder, settings);
    AddCameraOperations(builder);
    AddCommandInfrastructure(builder);
    AddCameraLayer(builder);
    return builder;
}

BuilderExtensions::Builder& BuilderExtensions::ConfigureLogging(Builder& builder, Settings& settings) {
    auto& services = builder.Services();
    // The configuration is bound once and shared as const, so the logging setup, the services and
    // the mode steps all see the same values.
    auto bound = std::make_shared<const Configuration::LumiqServerConfiguration>(
        Configuration::ConfigurationExtensions::GetLumiqServerConfiguration(builder.HostConfiguration()));
    if (!services.StructuredLog) {
        services.StructuredLog = Logging::StructuredLoggingSetup::CreateStructuredLog(*bound);
    }
    services.LoggerFactory =
        Logging::StructuredLoggingSetup::CreateLoggerFactory(services.StructuredLog, *bound);
    services.Settings = bound;
    // Comes last because the move empties bound, which the logging calls and services.Settings
    // above still need.
    settings = std::move(bound);
    return builder;
}

BuilderExtensions::Builder& BuilderExtensions::AddServerMode(Builder& builder, const Settings& settings) {
    // In any other run mode the method leaves the services untouched, so the null sink stays and
    // no socket service is hosted.
    if (settings->RunMode() != RunMode::ServerOnly && settings->RunMode() != RunMode::ServerInterActive) {
        return builder;
    }
    // Checked only in the server modes and before anything is registered. Port 0 with ServerOnly
    // throws out of AddLumiqServer, while in a mode without a socket server the port is not looked
    // at here.
    if (settings->Port() == 0) {
        throw std::invalid_argument("Port must be greater than 0");
    }
    auto& services = builder.Services();
    // The concrete pointer is kept beside the two interface ones because the message handlers take
    // it. All three refer to the same sink, so a subscription made through one is seen by
    // notifications sent through another.
    services.NotificationSink =
        std::make_shared<SocketServer::SocketNotificationSink>(*services.LoggerFactory);
    services.Notifications = services.NotificationSink;
    services.NotificationSubscriptions = services.NotificationSink;
    // The connection handlers use the pipeline, which is registered later: resolved when a client
    // connects, after the host was built.
    SocketServer::SocketService::HandlerFactory handlerFactory =
        [&services](std::shared_ptr<SocketServer::SocketConnection> connection,
                    Lumiq::Coord::CancellationToken connectionToken)
        -> std::shared_ptr<SocketServer::ISocketMessageReceivedHandler> {
        // Services is captured by reference so that the pipeline emplaced later is visible here.
        // The services object must therefore outlive the socket service and stay at its address,
        // and no connection may be accepted before AddCommandInfrastructure has run.
        const auto& pipeline = *services.CommandInfrastructure;
        return std::make_shared<SocketServer::SocketMessageReceivedHandler>(
            std::move(connection), std::move(connectionToken), pipeline.Deserializer, pipeline.Executor,
            pipeline.Serializer, services.Lifetime, *services.Settings, services.NotificationSink,
            *services.LoggerFactory);
    };
    services.SocketService = std::make_shared<SocketServer::SocketService>(
        std::move(handlerFactory), services.Lifetime, *services.Settings, *services.LoggerFactory);
    // Registered before the camera worker, since AddCameraLayer runs later. Start and stop order
    // follow from this.
    builder.AddHostedService(services.SocketService);
    return builder;
}

BuilderExtensions::Builder& BuilderExtensions::AddInteractiveMode(Builder& builder, const Settings&) {
    return builder;
}

BuilderExtensions::Builder& BuilderExtensions::AddDiagnosticsMode(Builder& builder, const Settings&) {
    return builder;
}

void BuilderExtensions::AddCameraOperations(Builder&) {}

void BuilderExtensions::AddCommandInfrastructure(Builder& builder) {
    auto& services = builder.Services();
    // The store the validators read is a camera-layer single instance made here, ahead of the rest of
    // the camera layer, because the pipeline holds it.
    services.StateStore = std::make_shared<Canon::State::CanonStateStore>(*services.LoggerFactory);
    Command::CommandHandlerServices handlerServices;
    handlerServices.ApplicationLifetime = services.Lifetime;
    handlerServices.Loggers = services.LoggerFactory;
    // Has to be set before the assembly call below, which makes the validation chain only when
    // there is a store.
    handlerServices.StateStore = services.StateStore;
    services.CommandInfrastructure.emplace(
        Infrastructure::Command::DependencyInjection::CommandInfrastructureExtensions::
            AddCommandInfrastructure(handlerServices));
}

// Statements stand in dependency order: each shared pointer is passed on as it is at that moment,
// so moving a consumer above its source would hand it an empty one. For example,
// ThreadSynchronization goes into LockingStrategyFactory, which goes into MainLoop, which goes
// into OperationQueue, which goes into the worker.
void BuilderExtensions::AddCameraLayer(Builder& builder) {
    auto& services = builder.Services();
    const Lumiq::Log::LoggerFactory& loggers = *services.LoggerFactory;

    // A plain pointer to the clock's own static instance, not owned by the services. It is
    // dereferenced for the tracker and the main loop, so it must be set first.
    services.Clock = &Lumiq::Coord::SystemMonotonicClock::Instance();
    // The operation queue and the worker must be given this same validator, as both work with the
    // one executor thread.
    services.ExecutorThreadValidator = std::make_shared<Canon::CanonExecutorThreadValidator>();
    services.InFlightOperationTracker =
        std::make_shared<Canon::CanonInFlightOperationTracker>(*services.Clock);
    services.RunState = std::make_shared<Canon::EdsdkRunState>();
    services.ThreadSynchronization = std::make_shared<Canon::Threading::EdSdkThreadSynchronization>();
    services.LockingStrategyFactory =
        std::make_shared<Canon::Threading::LockingStrategyFactory>(services.ThreadSynchronization);
    services.ConsoleReader = std::make_shared<Utils::CancellableConsoleReader>();
    services.PlatformInfo = std::make_shared<Canon::EdsdkPlatformInfo>();
    // Takes the application's stopping token, so Lifetime must already be set when the camera
    // layer is built.
    services.VersionResolver = std::make_shared<Utils::EdsdkVersionResolver>(
        services.PlatformInfo, services.Lifetime->ApplicationStopping(),
        loggers.CreateLogger("Lumiqhost.Utils.EdsdkVersionResolver"));
    services.PlatformCleanup = EDSDKLib::Utils::EdsdkPlatformCleanupFactory::Create(&loggers);
    services.TimerFactory = std::make_shared<Utils::TimerFactory>();
    services.GitVersion = std::make_shared<const Utils::Git::GitVersion>();
    services.VersionLogger = std::make_shared<Utils::VersionLogger>(
        services.GitVersion, services.VersionResolver, loggers.CreateLogger(Utils::VersionLogger::kCategory));
    // MainThreadId() is evaluated here, during assembly, and the loop is given the resulting
    // value.
    services.MainLoop = std::make_shared<Infrastructure::MainLoop::LumiqServerMainLoop>(
        services.Lifetime, services.LockingStrategyFactory, services.InFlightOperationTracker,
        services.PlatformInfo, services.RunState, services.VersionLogger, loggers, MainThreadId(),
        *services.Clock);
    // The main loop is passed twice because it fills two separate parameters of the queue.
    services.OperationQueue = std::make_shared<Canon::CanonOperationQueue>(
        services.ExecutorThreadValidator, services.MainLoop, services.MainLoop,
        services.LockingStrategyFactory, services.InFlightOperationTracker, loggers);

    // The camera workers in start order; the host stops them in reverse.
    builder.AddHostedService(std::make_shared<Canon::CanonExecutorWorker>(
        services.OperationQueue, services.InFlightOperationTracker, services.ExecutorThreadValidator,
        services.LockingStrategyFactory, services.Lifetime, services.PlatformInfo, services.RunState,
        [] { return EDSDKLib::EDSDK::EdsGetEvent(); }, loggers));
}

}  // namespace Lumiqhost
