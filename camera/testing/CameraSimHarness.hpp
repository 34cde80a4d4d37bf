#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "camera/Canon/CanonEventHandlers.hpp"
#include "camera/Canon/Events/CanonEventWaiterNotifier.hpp"
#include "camera/Canon/Events/Download/CanonDownloadMonitor.hpp"
#include "camera/Canon/Events/Pending/CanonPendingEventQueue.hpp"
#include "camera/Canon/Operations/CanonRescanOperation.hpp"
#include "camera/Canon/Operations/CanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonSessionOperation.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "sdk/Canon/CanonExecutorThreadValidator.hpp"
#include "sdk/Canon/CanonExecutorWorker.hpp"
#include "sdk/Canon/CanonInFlightOperationTracker.hpp"
#include "sdk/Canon/CanonOperationQueue.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Canon/Threading/EdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/LockingStrategyFactory.hpp"
#include "sdk/EDSDKLib/Utils/LibUsbResetHelper.hpp"
#include "sdk/EDSDKLib/Utils/Mac/MacEdsdkPlatformCleanup.hpp"
#include "sdk/Infrastructure/MainLoop/LumiqServerMainLoop.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/SimulatorControl.hpp"

namespace Lumiqhost::Canon::Testing {

// The camera layer as the server runs it, over the simulator: the real main loop on a thread named
// "main" (the SDK start and stop run there, and it pumps the SDK's events), the executor worker, the
// operation queue, the download monitor, the lifecycle operation with short pauses, the platform clean-up
// over the fake libusb, the process binding, the session operation with short pauses (its settling wait sees
// no event, as nothing processes the pending events, so it lasts its short limit; the camera daemon stops are
// recorded, not made), the state store, the rescan operation and the event handlers with their
// pending-event queue; one capturing log at every level.
//
// Made on the test thread; every wait is bounded. The destructor stops what is still running: it clears
// the store and terminates the SDK if it runs, then stops the executor and the main loop. A test loads
// its scenario (LoadScenario) before StartSdk.
class CameraSimHarness {
  public:
    static constexpr std::chrono::seconds kBound{20};
    static Canon::Operations::CanonSdkLifecyclePauses ShortPauses() {
        return {std::chrono::milliseconds(5), std::chrono::milliseconds(5), std::chrono::milliseconds(5)};
    }

    static Canon::Operations::Impl::CanonSessionPauses ShortSessionPauses() {
        return {std::chrono::milliseconds(5), std::chrono::milliseconds(1), std::chrono::milliseconds(30),
                std::chrono::milliseconds(10)};
    }

    explicit CameraSimHarness(
        Canon::Operations::CanonSdkLifecyclePauses pauses = ShortPauses(),
        Canon::Operations::Impl::CanonSessionPauses sessionPauses = ShortSessionPauses(),
        Canon::Operations::Impl::CanonSessionOperation::HiddenPropertyAccessCodes accessCodes = {});
    ~CameraSimHarness();
    CameraSimHarness(const CameraSimHarness&) = delete;
    CameraSimHarness& operator=(const CameraSimHarness&) = delete;

    // A token that fires after kBound, so no call of a test waits for ever.
    Lumiq::Coord::CancellationToken Bound();

    // A scenario of `cameras` cameras of one model ("SIM Camera A"), camera i on port "sim-usb:001:<i>" with
    // body id "SIM<i>", one card each, and the fault rules `faults` (a JSON array).
    static std::string Scenario(int cameras, const std::string& faults = "[]");

    void LoadScenario(const std::string& scenarioJson);
    Canon::CanonOperationResult<> StartSdk();
    Canon::CanonOperationResult<> StopSdk();
    Canon::Operations::Results::CameraListResult Rescan();
    // Starts the SDK, rescans and stores the list; the list (the test fails when any step fails).
    std::shared_ptr<Canon::State::CameraList> StartWithCameras();
    // Takes every record the callbacks posted and gives back the object references they hold (nothing
    // processes the events here). Once the sessions are closed no new record comes.
    void ReleasePendingObjectEvents();
    // Clears the store, gives back what the pending events hold, checks that the simulator holds no SDK
    // object any more, stops the SDK and checks
    // that the simulator saw no contract violation since the harness was made.
    void ExpectEverythingGivenBackAndStop();
    // The whole session open of `camera` with the harness's event handlers.
    Canon::CanonOperationResult<> Open(const std::shared_ptr<Canon::State::CameraListItem>& camera);
    // Runs `action` as one queued executor operation (SDK calls of a test); its verdict.
    bool RunQueued(std::function<bool()> action);

    std::int32_t MainThreadId() const noexcept { return mainThreadId_; }
    // The managed id of the thread each SDK start or session open attempt stopped the camera daemon on
    // (the real stop is left out: it would end every such process of the machine, other tests' stand-ins
    // included).
    std::vector<std::int32_t> DaemonStops() const;

    Lumiq::Testing::CapturedLog log;
    Lumiq::Testing::SimulatorControl simulator;
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime =
        std::make_shared<Lumiq::Host::ApplicationLifetime>();
    std::shared_ptr<Canon::Threading::EdSdkThreadSynchronization> synchronization =
        std::make_shared<Canon::Threading::EdSdkThreadSynchronization>();
    std::shared_ptr<Canon::Threading::LockingStrategyFactory> lockingFactory =
        std::make_shared<Canon::Threading::LockingStrategyFactory>(synchronization);
    std::shared_ptr<Canon::CanonInFlightOperationTracker> tracker;
    std::shared_ptr<Canon::CanonExecutorThreadValidator> executorValidator =
        std::make_shared<Canon::CanonExecutorThreadValidator>();
    std::shared_ptr<Canon::EdsdkPlatformInfo> platform = std::make_shared<Canon::EdsdkPlatformInfo>();
    std::shared_ptr<Canon::EdsdkRunState> runState = std::make_shared<Canon::EdsdkRunState>();
    std::shared_ptr<Infrastructure::MainLoop::LumiqServerMainLoop> mainLoop;
    std::shared_ptr<Canon::CanonOperationQueue> queue;
    std::shared_ptr<Canon::CanonExecutorWorker> executor;
    EDSDKLib::Utils::LibUsbResetHelper libUsb;
    std::shared_ptr<EDSDKLib::Utils::Mac::MacEdsdkPlatformCleanup> platformCleanup;
    std::shared_ptr<Canon::Events::Download::CanonDownloadMonitor> downloadMonitor;
    std::shared_ptr<Canon::Operations::CanonSdkLifecycleOperation> lifecycle;
    std::shared_ptr<Canon::Events::CanonEventWaiterNotifier> eventWaiter;
    std::shared_ptr<Canon::Operations::Impl::CanonSessionOperation> session;
    std::shared_ptr<const Canon::State::CameraModelServices> services;
    std::shared_ptr<Canon::State::CanonStateStore> store;
    std::shared_ptr<Canon::Operations::CanonRescanOperation> rescan;
    std::shared_ptr<Canon::Events::Pending::CanonPendingEventQueue> pendingEvents =
        std::make_shared<Canon::Events::Pending::CanonPendingEventQueue>();
    std::shared_ptr<Canon::CanonEventHandlers> eventHandlers;

  private:
    void StopEverything() noexcept;

    std::int32_t mainThreadId_ = -1;
    std::uint32_t violationsAtStart_ = 0;
    mutable std::mutex daemonStopsMutex_;
    std::vector<std::int32_t> daemonStops_;  // guarded by daemonStopsMutex_
    std::thread mainThread_;
    std::mutex boundsMutex_;
    std::deque<Lumiq::Coord::CancellationTokenSource> bounds_;  // guarded by boundsMutex_
};

}  // namespace Lumiqhost::Canon::Testing
