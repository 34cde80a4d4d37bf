/*
 * Holds one shared pointer to each concrete object of the camera layer and can hand the whole set
 * out again as interfaces. The struct makes nothing itself: every pointer starts null and stays so
 * until it is assigned from outside. Interfaces() copies the pointers into a second struct, so
 * both then own the same objects; the diagnostics engine gets its camera access from such a copy.
 * At the end of the host, the session operation is disposed through this struct before the struct
 * lets go of its members.
 */
#pragma once

#include <memory>

#include "camera/Canon/CameraLayerInterfaces.hpp"
#include "camera/Canon/CanonEventHandlers.hpp"
#include "camera/Canon/CanonSdkShutdownSequence.hpp"
#include "camera/Canon/Diagnostics/LiveViewActivityReporter.hpp"
#include "camera/Canon/Events/CanonEventProcessor.hpp"
#include "camera/Canon/Events/CanonEventWaiterFactory.hpp"
#include "camera/Canon/Events/CanonEventWaiterNotifier.hpp"
#include "camera/Canon/Events/CanonNotificationPublisher.hpp"
#include "camera/Canon/Events/Download/CanonDownloadMonitor.hpp"
#include "camera/Canon/Events/Download/CanonDownloadProcessor.hpp"
#include "camera/Canon/Events/Download/CanonDownloadQueue.hpp"
#include "camera/Canon/Events/Pending/CanonPendingEventQueue.hpp"
#include "camera/Canon/Operations/CanonRescanOperation.hpp"
#include "camera/Canon/Operations/CanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonDirectoryOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonDownloadOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonInputOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonLiveViewOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonMovieOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonPowerZoomOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonSessionOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonShutterOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonVolumeOperation.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "sdk/Canon/CanonProcessAbort.hpp"

namespace Lumiqhost::Hosting {

// The camera layer's single instances: the thirteen operations and the services of events, downloads
// and the SDK shutdown. Filled by the host assembly before the host is built, read-only afterwards.
// Members are declared in the order they are made, so they are destroyed in reverse.
struct CameraLayerServices {
    // Declared first, so this reference is dropped last, after those of all the other members. The
    // order here only settles when this struct lets go: an object lives on while another object or
    // an Interfaces() result still holds a pointer to it.
    std::shared_ptr<Canon::Events::Download::CanonDownloadMonitor> DownloadMonitor;
    std::shared_ptr<Canon::Operations::CanonSdkLifecycleOperation> SdkLifecycleOperation;
    std::shared_ptr<Canon::Events::CanonEventWaiterFactory> EventWaiterFactory;
    std::shared_ptr<Canon::Events::CanonEventWaiterNotifier> EventWaiterNotifier;
    std::shared_ptr<Canon::Operations::Impl::CanonInternalPropertyOperation> InternalPropertyOperation;
    // The host's destructor calls Dispose() on this one explicitly, once the hosted workers' host
    // is gone and while the other members are still held; a null pointer is skipped there.
    std::shared_ptr<Canon::Operations::Impl::CanonSessionOperation> SessionOperation;
    // A pointer to const: whoever shares it can read the model services but cannot change them
    // through this pointer.
    std::shared_ptr<const Canon::State::CameraModelServices> CameraModel;
    std::shared_ptr<Canon::State::CanonStateStore> StateStore;
    std::shared_ptr<Canon::Operations::Impl::CanonDirectoryOperation> DirectoryOperation;
    std::shared_ptr<Canon::Operations::Impl::CanonDownloadOperation> DownloadOperation;
    std::shared_ptr<Canon::Operations::Impl::CanonPropertyOperation> PropertyOperation;
    std::shared_ptr<Canon::Diagnostics::LiveViewActivityReporter> LiveViewActivityReporter;
    std::shared_ptr<Canon::Operations::Impl::CanonLiveViewOperation> LiveViewOperation;
    std::shared_ptr<Canon::Operations::Impl::CanonInputOperation> InputOperation;
    std::shared_ptr<Canon::Operations::Impl::CanonMovieOperation> MovieOperation;
    std::shared_ptr<Canon::Operations::Impl::CanonPowerZoomOperation> PowerZoomOperation;
    std::shared_ptr<Canon::Operations::CanonRescanOperation> RescanOperation;
    std::shared_ptr<Canon::Operations::Impl::CanonShutterOperation> ShutterOperation;
    std::shared_ptr<Canon::Operations::Impl::CanonVolumeOperation> VolumeOperation;

    // From here on the members stand after the operations and the state store, so they are
    // released before them. For example, EventProcessor goes before DownloadQueue, that before
    // NotificationPublisher, and all three before StateStore. Moving a member changes this order.
    std::shared_ptr<Canon::CanonProcessAbort> ProcessAbort;
    std::shared_ptr<Canon::Events::Pending::CanonPendingEventQueue> PendingEvents;
    std::shared_ptr<Canon::CanonEventHandlers> EventHandlers;
    std::shared_ptr<Canon::Events::CanonNotificationPublisher> NotificationPublisher;
    std::shared_ptr<Canon::Events::Download::CanonDownloadQueue> DownloadQueue;
    std::shared_ptr<Canon::Events::CanonEventProcessor> EventProcessor;
    std::shared_ptr<Canon::Events::Download::CanonDownloadProcessor> DownloadProcessor;
    // Declared last, so it is the first reference to be released.
    std::shared_ptr<Canon::CanonSdkShutdownSequence> SdkShutdownSequence;

    // The same instances through their interfaces, as the front ends take them.
    Canon::CameraLayerInterfaces Interfaces() const {
        // Each entry copies a shared pointer, so the result shares ownership and stays usable
        // after this struct is gone. It is a snapshot: a member that is null now is null in the
        // result, and a later assignment here does not reach it, so call this only after the
        // members that the caller needs are set. Designated initializers must follow the
        // declaration order of CameraLayerInterfaces, so a reordering there has to be repeated
        // here. A new member needs its own entry as well, since leaving one out is not in itself a
        // compile error.
        return {
            .DownloadMonitor = DownloadMonitor,
            .SdkLifecycleOperation = SdkLifecycleOperation,
            .EventWaiterFactory = EventWaiterFactory,
            .EventWaiterNotifier = EventWaiterNotifier,
            .InternalPropertyOperation = InternalPropertyOperation,
            .SessionOperation = SessionOperation,
            .CameraModel = CameraModel,
            .StateStore = StateStore,
            .DirectoryOperation = DirectoryOperation,
            .DownloadOperation = DownloadOperation,
            .PropertyOperation = PropertyOperation,
            .LiveViewActivityReporter = LiveViewActivityReporter,
            .LiveViewOperation = LiveViewOperation,
            .InputOperation = InputOperation,
            .MovieOperation = MovieOperation,
            .PowerZoomOperation = PowerZoomOperation,
            .RescanOperation = RescanOperation,
            .ShutterOperation = ShutterOperation,
            .VolumeOperation = VolumeOperation,
            .ProcessAbort = ProcessAbort,
            .PendingEvents = PendingEvents,
            .EventHandlers = EventHandlers,
            .NotificationPublisher = NotificationPublisher,
            .DownloadQueue = DownloadQueue,
            .EventProcessor = EventProcessor,
            .DownloadProcessor = DownloadProcessor,
            .SdkShutdownSequence = SdkShutdownSequence,
        };
    }
};

}  // namespace Lumiqhost::Hosting
