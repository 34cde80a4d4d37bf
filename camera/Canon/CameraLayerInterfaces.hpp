/*
 * Gathers shared pointers to the Canon camera services in one plain struct, so that code which
 * needs several of them can be handed one object instead of a long parameter list. It has no
 * constructor and no logic: a value-initialised struct starts with null pointers. Copying it, or
 * one member, shares ownership of the same service and makes no new one. Nothing here locks, so
 * fill a struct before other threads read it.
 */
#pragma once

#include <memory>

#include "camera/Canon/Diagnostics/LiveViewActivityReporter.hpp"
#include "camera/Canon/Events/CanonEventWaiterNotifier.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadProcessor.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadQueue.hpp"
#include "camera/Canon/Events/ICanonEventProcessor.hpp"
#include "camera/Canon/Events/ICanonEventWaiterFactory.hpp"
#include "camera/Canon/Events/ICanonNotificationPublisher.hpp"
#include "camera/Canon/Events/Pending/CanonPendingEventQueue.hpp"
#include "camera/Canon/ICanonEventHandlers.hpp"
#include "camera/Canon/ICanonSdkShutdownSequence.hpp"
#include "camera/Canon/Operations/ICanonDirectoryOperation.hpp"
#include "camera/Canon/Operations/ICanonDownloadOperation.hpp"
#include "camera/Canon/Operations/ICanonInputOperation.hpp"
#include "camera/Canon/Operations/ICanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/ICanonLiveViewOperation.hpp"
#include "camera/Canon/Operations/ICanonMovieOperation.hpp"
#include "camera/Canon/Operations/ICanonPowerZoomOperation.hpp"
#include "camera/Canon/Operations/ICanonPropertyOperation.hpp"
#include "camera/Canon/Operations/ICanonRescanOperation.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/Operations/ICanonShutterOperation.hpp"
#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "sdk/Canon/CanonProcessAbort.hpp"

namespace Lumiqhost::Canon {

// The camera layer's single instances as the front ends see them: the thirteen operations and the
// services of events, downloads and the SDK shutdown, each through its interface where it has one. The
// composition root fills it from the instances it made; the front ends' handlers copy the members they
// need when they are made. Empty members are services a test does not use.
struct CameraLayerInterfaces {
    // Members are destroyed in reverse order of declaration, so this one is released last and
    // SdkShutdownSequence first. That order decides when a service ends only where this struct
    // holds its last reference. Positional initialisation follows the declaration order as well,
    // so moving a member can change both.
    std::shared_ptr<Events::Download::ICanonDownloadMonitor> DownloadMonitor;
    std::shared_ptr<Operations::ICanonSdkLifecycleOperation> SdkLifecycleOperation;
    std::shared_ptr<Events::ICanonEventWaiterFactory> EventWaiterFactory;
    std::shared_ptr<Events::CanonEventWaiterNotifier> EventWaiterNotifier;
    std::shared_ptr<Operations::ICanonInternalPropertyOperation> InternalPropertyOperation;
    std::shared_ptr<Operations::ICanonSessionOperation> SessionOperation;
    std::shared_ptr<const State::CameraModelServices> CameraModel;
    // One store has to serve both the SDK callbacks and the keep-alive worker. CanonEventHandlers
    // looks for an event's camera in its store's list by pointer, so a second store with its own
    // items would leave events without a camera.
    std::shared_ptr<State::ICanonStateStore> StateStore;
    std::shared_ptr<Operations::ICanonDirectoryOperation> DirectoryOperation;
    std::shared_ptr<Operations::ICanonDownloadOperation> DownloadOperation;
    std::shared_ptr<Operations::ICanonPropertyOperation> PropertyOperation;
    std::shared_ptr<Diagnostics::LiveViewActivityReporter> LiveViewActivityReporter;
    std::shared_ptr<Operations::ICanonLiveViewOperation> LiveViewOperation;
    std::shared_ptr<Operations::ICanonInputOperation> InputOperation;
    std::shared_ptr<Operations::ICanonMovieOperation> MovieOperation;
    std::shared_ptr<Operations::ICanonPowerZoomOperation> PowerZoomOperation;
    std::shared_ptr<Operations::ICanonRescanOperation> RescanOperation;
    std::shared_ptr<Operations::ICanonShutterOperation> ShutterOperation;
    std::shared_ptr<Operations::ICanonVolumeOperation> VolumeOperation;

    std::shared_ptr<CanonProcessAbort> ProcessAbort;
    std::shared_ptr<Events::Pending::CanonPendingEventQueue> PendingEvents;
    // The SDK callbacks keep just a weak process-wide reference to the handlers made last by
    // Create, so an owner like this one must keep them alive for as long as callbacks may come.
    std::shared_ptr<ICanonEventHandlers> EventHandlers;
    std::shared_ptr<Events::ICanonNotificationPublisher> NotificationPublisher;
    std::shared_ptr<Events::Download::ICanonDownloadQueue> DownloadQueue;
    std::shared_ptr<Events::ICanonEventProcessor> EventProcessor;
    std::shared_ptr<Events::Download::ICanonDownloadProcessor> DownloadProcessor;
    std::shared_ptr<ICanonSdkShutdownSequence> SdkShutdownSequence;
};

}  // namespace Lumiqhost::Canon
