/*
 * Wires the process together by filling one services record in the host builder and adding the
 * hosted workers that run over it. AddLumiqServer drives the sequence: settings and loggers first,
 * then the front ends, the camera operations, the command pipeline, the diagnostics engine and the
 * camera workers. The steps hand objects on through the record, so moving one changes what the
 * later ones receive. Where a front end needs an object that is made after it, it captures the
 * record by reference and looks the object up when it runs.
 */
#include "app/lumiqhost/BuilderExtensions.hpp"

#include <stdexcept>

#include <unistd.h>

#include "app/lumiqhost/Configuration/ConfigurationExtensions.hpp"
#include "app/lumiqhost/MainThreadId.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "base/util/NonOwning.hpp"
#include "base/util/TimerFactory.hpp"
#include "camera/Canon/CanonKeepAliveWorker.hpp"
#include "camera/Canon/CanonSdkShutdownService.hpp"
#include "camera/Canon/Events/CanonEventProcessingWorker.hpp"
#include "camera/Canon/Events/Download/CanonDownloadWorker.hpp"
#include "camera/SocketServer/NullSocketNotificationSink.hpp"
#include "sdk/Canon/CanonExecutorWorker.hpp"
#include "sdk/Canon/CanonWatchdogWorker.hpp"
#include "sdk/Canon/ProcessTerminator.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/Utils/EdsdkPlatformCleanupFactory.hpp"
#include "server/InterActive/DependencyInjection/InterActiveCommandInfrastructureExtensions.hpp"
#include "server/InterActive/InterActiveConsoleService.hpp"
#include "server/SocketServer/SocketMessageReceivedHandler.hpp"

namespace Lumiqhost {

using Configuration::RunMode;

// A log installed here before AddLumiqServer is kept, because ConfigureLogging makes one only when
// the record has none. Called afterwards, this would still replace the record's pointer, but the
// logger factory would already have been made from the earlier log.
BuilderExtensions::Builder& BuilderExtensions::AddStructuredLogging(
    Builder& builder, const Logging::StructuredLoggingOptions& options) {
    builder.Services().StructuredLog =
        Logging::StructuredLoggingSetup::AddStructuredLogging(builder.HostConfiguration(), options);
    return builder;
}

// The order of the calls carries data. AddServerMode must store its socket sink before
// AddCommandInfrastructure takes NotificationSubscriptions and AddCameraLayer hands Notifications
// to the publisher. AddCameraOperations must fill the state store and the operations before those
// same two steps read them. AddDiagnosticsMode comes before AddCameraLayer, which copies the list
// of event observers and does not see later additions.
BuilderExtensions::Builder& BuilderExtensions::AddLumiqServer(Builder& builder) {
    // The fallback sink of the modes without a socket server; the server mode replaces it.
    auto& services = builder.Services();
    // One object fills both the publishing and the subscribing role, so neither pointer is null in
    // a run mode that has no socket.
    auto nullSink = std::make_shared<SocketServer::NullSocketNotificationSink>();
    services.Notifications = nullSink;
    services.NotificationSubscriptions = nullSink;
    Settings settings;
    ConfigureLogging(builder, settings);
    // Before any service is made: some read files at construction (the diagnostics modes' discovered
    // properties), and a stop signal must be taken while they do.
    builder.StartSignalThread();
    AddServerMode(builder, settings);
    AddInteractiveMode(builder, settings);
    AddCameraOperations(builder);
    AddCommandInfrastructure(builder);
    AddDiagnosticsMode(builder, settings);
    AddCameraLayer(builder);
    return builder;
}

// Fills LoggerFactory and Settings, which the later registrations dereference without a test, so
// it has to run ahead of them. The settings are bound first because the logger factory, and the
// log when one is still needed, are made from them.
BuilderExtensions::Builder& BuilderExtensions::ConfigureLogging(Builder& builder, Settings& settings) {
    auto& services = builder.Services();
    auto bound = std::make_shared<const Configuration::LumiqServerConfiguration>(
        Configuration::ConfigurationExtensions::GetLumiqServerConfiguration(builder.HostConfiguration()));
    if (!services.StructuredLog) {
        services.StructuredLog = Logging::StructuredLoggingSetup::CreateStructuredLog(*bound);
    }
    services.LoggerFactory =
        Logging::StructuredLoggingSetup::CreateLoggerFactory(services.StructuredLog, *bound);
    // The record and the caller's variable end up sharing one const settings object: the first
    // copies the pointer, the second takes over the local one.
    services.Settings = bound;
    settings = std::move(bound);
    return builder;
}

BuilderExtensions::Builder& BuilderExtensions::AddServerMode(Builder& builder, const Settings& settings) {
    if (settings->RunMode() != RunMode::ServerOnly && settings->RunMode() != RunMode::ServerInterActive) {
        return builder;
    }
    // Port 0 passes the settings binding and is refused only here, after the run mode test, so a
    // run without the socket server may leave the port at 0.
    if (settings->Port() == 0) {
        throw std::invalid_argument("Port must be greater than 0");
    }
    auto& services = builder.Services();
    // The same sink is stored under three names. The connection handlers get it through
    // NotificationSink; the other two names replace the null sink, so what the camera layer
    // publishes and what commands subscribe to meet in one object.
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
        // The pipeline is dereferenced without a test, which relies on AddCommandInfrastructure
        // having run before the first client connects. The closure holds the services record by
        // reference, so the record must stay alive and in place for as long as the socket service
        // can make handlers.
        const auto& pipeline = *services.CommandInfrastructure;
        return std::make_shared<SocketServer::SocketMessageReceivedHandler>(
            std::move(connection), std::move(connectionToken), pipeline.Deserializer, pipeline.Executor,
            pipeline.Serializer, services.Lifetime, *services.Settings, services.NotificationSink,
            *services.LoggerFactory);
    };
    services.SocketService = std::make_shared<SocketServer::SocketService>(
        std::move(handlerFactory), services.Lifetime, *services.Settings, *services.LoggerFactory);
    builder.AddHostedService(services.SocketService);
    return builder;
}

BuilderExtensions::Builder& BuilderExtensions::AddInteractiveMode(Builder& builder,
                                                                  const Settings& settings) {
    // ServerInterActive passes this test as well as the one in AddServerMode, so that mode gets
    // both the socket service and the console.
    if (settings->RunMode() != RunMode::InterActiveOnly &&
        settings->RunMode() != RunMode::ServerInterActive) {
        return builder;
    }
    using InterActive::DependencyInjection::InterActiveCommandInfrastructureExtensions;
    auto& services = builder.Services();
    // The storage is made now and kept by the closure below, while the commands are added to it
    // only when the closure runs, since they need the state store.
    auto storage = InterActiveCommandInfrastructureExtensions::AddInterActiveCommandInfrastructure();
    // The commands run through the pipeline and find cameras in the state store, both registered later:
    // resolved when the console starts, after the host was built.
    InterActive::InterActiveConsoleService::PartsResolver resolveParts = [&services, storage] {
        // These are filled by AddCommandInfrastructure, AddCameraOperations and AddSdkCore. The
        // test turns a start before those steps into a clear exception instead of a null
        // dereference.
        if (!services.CommandInfrastructure || !services.Camera.StateStore || !services.ConsoleReader) {
            throw std::logic_error("The interactive console started before the command pipeline was made.");
        }
        InterActive::InterActiveConsoleService::Parts parts;
        // Joins two executors: the interactive one looks after the console's own commands and is
        // given the pipeline's executor, the same one that the socket handlers use.
        parts.Executor = std::make_shared<InterActive::InterActiveCommandExecutor>(
            InterActiveCommandInfrastructureExtensions::AddGeneratedInterActiveCommands(
                storage, services.Camera.StateStore, *services.LoggerFactory),
            services.CommandInfrastructure->Executor,
            services.LoggerFactory->CreateLogger(InterActive::InterActiveCommandExecutor::kSourceContext));
        parts.Reader = services.ConsoleReader;
        return parts;
    };
    // The service receives the resolver instead of finished parts, because at this point in the
    // registration the parts cannot be made yet.
    builder.AddHostedService(std::make_shared<InterActive::InterActiveConsoleService>(
        std::move(resolveParts), STDIN_FILENO, *services.LoggerFactory));
    return builder;
}

BuilderExtensions::Builder& BuilderExtensions::AddDiagnosticsMode(Builder& builder,
                                                                  const Settings& settings) {
    if (!Configuration::IsDiagnosticsMode(settings->RunMode())) {
        return builder;
    }
    const auto& registration = builder.Diagnostics().AddDiagnosticsInfrastructure;
    // The registration is a callable that may be empty; a diagnostics run mode then adds nothing
    // here. When it is set, it runs with the camera operations and the command pipeline already in
    // the record, and a hosted service it adds comes ahead of the camera workers.
    if (registration) {
        registration(builder, settings->RunMode());
    }
    return builder;
}

namespace {

// The SDK boundary's single instances that the camera operations are made over: the queue with its
// executor-thread and main-loop services, the lock, the run state, the platform, the clock, the timers
// and the version texts of the main loop.
void AddSdkCore(Hosting::LumiqServerServices& services) {
    // The objects are made from the bottom up, since each constructor takes pointers that must
    // already be set: the lock before its factory, the platform before the version resolver, the
    // version resolver before the version logger, and the main loop before the queue.
    const Lumiq::Log::LoggerFactory& loggers = *services.LoggerFactory;
    // A plain pointer to the process's single clock; the record does not own it.
    services.Clock = &Lumiq::Coord::SystemMonotonicClock::Instance();
    services.ExecutorThreadValidator = std::make_shared<Canon::CanonExecutorThreadValidator>();
    // The main loop, the operation queue, the executor worker and the watchdog are all given this
    // one tracker. With a second instance the watchdog would be looking at a different set of
    // operations from the queue.
    services.InFlightOperationTracker =
        std::make_shared<Canon::CanonInFlightOperationTracker>(*services.Clock);
    services.RunState = std::make_shared<Canon::EdsdkRunState>();
    services.ThreadSynchronization = std::make_shared<Canon::Threading::EdSdkThreadSynchronization>();
    // The factory is made over the single synchronization object, and the main loop, the queue and
    // the executor worker take this same factory, so they share one lock.
    services.LockingStrategyFactory =
        std::make_shared<Canon::Threading::LockingStrategyFactory>(services.ThreadSynchronization);
    services.ConsoleReader = std::make_shared<Utils::CancellableConsoleReader>();
    services.PlatformInfo = std::make_shared<Canon::EdsdkPlatformInfo>();
    // The resolver is given the application's stopping token, so Lifetime must be set in the
    // record before this step.
    services.VersionResolver = std::make_shared<Utils::EdsdkVersionResolver>(
        services.PlatformInfo, services.Lifetime->ApplicationStopping(),
        loggers.CreateLogger("Lumiqhost.Utils.EdsdkVersionResolver"));
    services.PlatformCleanup = EDSDKLib::Utils::EdsdkPlatformCleanupFactory::Create(&loggers);
    services.TimerFactory = std::make_shared<Utils::TimerFactory>();
    services.GitVersion = std::make_shared<const Utils::Git::GitVersion>();
    services.VersionLogger = std::make_shared<Utils::VersionLogger>(
        services.GitVersion, services.VersionResolver, loggers.CreateLogger(Utils::VersionLogger::kCategory));
    services.MainLoop = std::make_shared<Infrastructure::MainLoop::LumiqServerMainLoop>(
        services.Lifetime, services.LockingStrategyFactory, services.InFlightOperationTracker,
        services.PlatformInfo, services.RunState, services.VersionLogger, loggers, MainThreadId(),
        *services.Clock);
    // The main loop is passed twice because it fills two separate parameters of the queue.
    services.OperationQueue = std::make_shared<Canon::CanonOperationQueue>(
        services.ExecutorThreadValidator, services.MainLoop, services.MainLoop,
        services.LockingStrategyFactory, services.InFlightOperationTracker, loggers, services.RunState);
}

}  // namespace

void BuilderExtensions::AddCameraOperations(Builder& builder) {
    auto& services = builder.Services();
    AddSdkCore(services);
    const Lumiq::Log::LoggerFactory& loggers = *services.LoggerFactory;
    // A reference to the record's own pointer, bound only after AddSdkCore has filled it. The
    // operations below that take the queue therefore share a single one.
    const auto& queue = services.OperationQueue;
    auto& camera = services.Camera;

    // One monitor for the lifecycle (which lifts its latch at an SDK start), the download processor
    // and the shutdown sequence.
    camera.DownloadMonitor = std::make_shared<Canon::Events::Download::CanonDownloadMonitor>(loggers);
    camera.SdkLifecycleOperation = std::make_shared<Canon::Operations::CanonSdkLifecycleOperation>(
        queue, services.PlatformCleanup, services.RunState, camera.DownloadMonitor, *services.PlatformInfo,
        loggers);
    camera.EventWaiterFactory =
        std::make_shared<Canon::Events::CanonEventWaiterFactory>(services.TimerFactory, loggers);
    // Made over the factory just stored. The session and input operations, the shutdown sequence
    // and the event processor all receive this one notifier, so a waiter can be reached from each
    // of them.
    camera.EventWaiterNotifier =
        std::make_shared<Canon::Events::CanonEventWaiterNotifier>(camera.EventWaiterFactory);
    // Must precede the session operation and the property operation, which are both built on it.
    camera.InternalPropertyOperation =
        std::make_shared<Canon::Operations::Impl::CanonInternalPropertyOperation>(queue, loggers);
    camera.SessionOperation = std::make_shared<Canon::Operations::Impl::CanonSessionOperation>(
        queue, camera.EventWaiterNotifier, camera.InternalPropertyOperation, services.RunState, loggers,
        services.Settings->HiddenPropertyAccessCodes());
    // Needs the lifecycle and session operations above, and is itself needed by the rescan and
    // volume operations further down.
    camera.CameraModel = Canon::State::CameraModelServices::Create(camera.SdkLifecycleOperation,
                                                                   camera.SessionOperation, loggers);
    // The single store of camera state: the event handlers, the shutdown sequence, the commands,
    // the keep-alive worker and the event processor are given this same pointer.
    camera.StateStore = std::make_shared<Canon::State::CanonStateStore>(loggers, services.RunState);
    camera.DirectoryOperation =
        std::make_shared<Canon::Operations::Impl::CanonDirectoryOperation>(queue, loggers);
    camera.DownloadOperation =
        std::make_shared<Canon::Operations::Impl::CanonDownloadOperation>(queue, services.Lifetime, loggers);
    camera.PropertyOperation = std::make_shared<Canon::Operations::Impl::CanonPropertyOperation>(
        camera.InternalPropertyOperation, loggers);
    // The clock is the process's own instance, which is never destroyed.
    camera.LiveViewActivityReporter =
        std::make_shared<Canon::Diagnostics::LiveViewActivityReporter>(Utils::NonOwning(services.Clock));
    // Made before the input operation, which takes it as a dependency.
    camera.LiveViewOperation = std::make_shared<Canon::Operations::Impl::CanonLiveViewOperation>(
        queue, camera.LiveViewActivityReporter, loggers);
    camera.InputOperation = std::make_shared<Canon::Operations::Impl::CanonInputOperation>(
        queue, camera.LiveViewOperation, camera.PropertyOperation, camera.EventWaiterNotifier, loggers);
    camera.MovieOperation = std::make_shared<Canon::Operations::Impl::CanonMovieOperation>(
        queue, camera.SessionOperation, loggers);
    camera.PowerZoomOperation =
        std::make_shared<Canon::Operations::Impl::CanonPowerZoomOperation>(queue, loggers);
    camera.RescanOperation =
        std::make_shared<Canon::Operations::CanonRescanOperation>(queue, camera.CameraModel, loggers);
    camera.ShutterOperation =
        std::make_shared<Canon::Operations::Impl::CanonShutterOperation>(queue, services.Lifetime, loggers);
    camera.VolumeOperation =
        std::make_shared<Canon::Operations::Impl::CanonVolumeOperation>(queue, camera.CameraModel, loggers);
    // Made here, ahead of the command pipeline, because commands use them (open, stop).
    camera.PendingEvents = std::make_shared<Canon::Events::Pending::CanonPendingEventQueue>();
    // The handlers are given the same pending-event queue that AddCameraLayer later passes to the
    // event processor, so this queue is the link between the two.
    camera.EventHandlers =
        Canon::CanonEventHandlers::Create(camera.StateStore, camera.PendingEvents, loggers);
    camera.SdkShutdownSequence = std::make_shared<Canon::CanonSdkShutdownSequence>(
        camera.SdkLifecycleOperation, camera.StateStore, services.RunState, camera.EventWaiterNotifier,
        camera.DownloadMonitor, loggers);
}

void BuilderExtensions::AddCommandInfrastructure(Builder& builder) {
    // Gathers the pipeline's dependencies from the record as it stands now. A pointer replaced in
    // the record after this call would not reach the gathered set.
    auto& services = builder.Services();
    Command::CommandHandlerServices handlerServices;
    handlerServices.ApplicationLifetime = services.Lifetime;
    handlerServices.Loggers = services.LoggerFactory;
    handlerServices.StateStore = services.Camera.StateStore;
    handlerServices.Camera = services.Camera.Interfaces();
    handlerServices.Settings = services.Settings;
    handlerServices.RunState = services.RunState;
    // By now this is either the null sink or, in a server run mode, the socket sink that
    // AddServerMode put in its place.
    handlerServices.NotificationSubscriptions = services.NotificationSubscriptions;
    handlerServices.VersionResolver = services.VersionResolver;
    handlerServices.GitVersion = services.GitVersion;
    // From here on the optional holds a value, which is what the socket handler factory and the
    // console's resolver rely on when they run.
    services.CommandInfrastructure.emplace(
        Infrastructure::Command::DependencyInjection::CommandInfrastructureExtensions::
            AddCommandInfrastructure(handlerServices));
}

void BuilderExtensions::AddCameraLayer(Builder& builder) {
    // Reads operations that AddCameraOperations stored and adds the objects that only the workers
    // need, each made just ahead of the worker that takes it.
    auto& services = builder.Services();
    const Lumiq::Log::LoggerFactory& loggers = *services.LoggerFactory;
    auto& camera = services.Camera;

    // The camera workers in start order: executor, keep-alive, watchdog, event processing, download,
    // SDK shutdown service. The host stops them in reverse, so the SDK shutdown runs first, while the
    // executor, the main loop and the event and download workers still run.
    builder.AddHostedService(std::make_shared<Canon::CanonExecutorWorker>(
        services.OperationQueue, services.InFlightOperationTracker, services.ExecutorThreadValidator,
        services.LockingStrategyFactory, services.Lifetime, services.PlatformInfo, services.RunState,
        [] { return EDSDKLib::EDSDK::EdsGetEvent(); }, loggers));
    builder.AddHostedService(std::make_shared<Canon::CanonKeepAliveWorker>(
        camera.StateStore, camera.SessionOperation, services.Settings, loggers));
    // Must exist before the watchdog worker, which is constructed with it.
    camera.ProcessAbort = std::make_shared<Canon::CanonProcessAbort>(
        std::make_shared<Canon::ProcessTerminator>(), services.Lifetime, services.Settings, loggers);
    builder.AddHostedService(std::make_shared<Canon::CanonWatchdogWorker>(
        services.InFlightOperationTracker, camera.ProcessAbort, services.Settings, loggers, *services.Clock));

    // Takes the value of Notifications at this moment, so the socket sink has to be in place
    // already for camera events to reach clients.
    camera.NotificationPublisher =
        std::make_shared<Canon::Events::CanonNotificationPublisher>(services.Notifications, loggers);
    camera.DownloadQueue = std::make_shared<Canon::Events::Download::CanonDownloadQueue>();
    Canon::Events::CanonEventProcessor::Dependencies processing;
    processing.PendingEvents = camera.PendingEvents;
    processing.DirectoryOperation = camera.DirectoryOperation;
    processing.LifecycleOperation = camera.SdkLifecycleOperation;
    // Resolved on first use, so the session operation is taken no earlier than the first event needs it.
    processing.SessionOperation = [session = std::weak_ptr(camera.SessionOperation)]()
        -> std::shared_ptr<Canon::Operations::ICanonSessionOperation> { return session.lock(); };
    // The event processor and the download processor below share this queue and the download
    // monitor, which is how downloads pass from the one worker to the other.
    processing.DownloadQueue = camera.DownloadQueue;
    processing.DownloadMonitor = camera.DownloadMonitor;
    processing.StateStore = camera.StateStore;
    processing.Publisher = camera.NotificationPublisher;
    processing.WaiterNotifier = camera.EventWaiterNotifier;
    // The observers are copied, so one registered after this point is not part of the processor.
    processing.Observers.insert(processing.Observers.end(), services.EventObservers.begin(),
                                services.EventObservers.end());
    camera.EventProcessor =
        std::make_shared<Canon::Events::CanonEventProcessor>(std::move(processing), loggers);
    builder.AddHostedService(std::make_shared<Canon::Events::CanonEventProcessingWorker>(
        services.Lifetime, camera.EventProcessor, loggers));

    // Takes work from the queue shared with the event processor and also gets the event handlers,
    // which AddCameraOperations made earlier.
    camera.DownloadProcessor = std::make_shared<Canon::Events::Download::CanonDownloadProcessor>(
        camera.DownloadQueue, camera.DownloadOperation, camera.SdkLifecycleOperation, camera.EventHandlers,
        camera.DownloadMonitor, loggers);
    builder.AddHostedService(std::make_shared<Canon::Events::Download::CanonDownloadWorker>(
        services.Lifetime, camera.DownloadProcessor, loggers));

    // Added last because the reverse stop order then makes it the first to stop. It takes the main
    // loop as well as the sequence, so both must have been made by the earlier steps.
    builder.AddHostedService(std::make_shared<Canon::CanonSdkShutdownService>(
        camera.SdkShutdownSequence, services.MainLoop, services.Settings, loggers));
}

}  // namespace Lumiqhost
