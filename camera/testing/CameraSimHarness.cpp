/*
 * Builds a working camera stack on a simulator for tests: a main-loop thread, an operation queue
 * with its executor, and the SDK lifecycle, session, rescan and state-store objects on top. Tests
 * start the SDK, scan for cameras and open them through thin wrappers, each with a bounded token
 * so that a hang turns into a failure. SDK references come back in two ways, through the store's
 * camera list and through the pending object events, and both must be emptied before the SDK
 * stops. Teardown then runs from the SDK down to the main loop.
 */
#include "camera/testing/CameraSimHarness.hpp"

#include <gtest/gtest.h>

#include <exception>

#include "base/coord/Completion.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/util/TimerFactory.hpp"
#include "camera/Canon/Events/CanonEventWaiterFactory.hpp"
#include "camera/Canon/Events/Pending/CanonObjectPendingEvent.hpp"
#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/EdsdkBinding.hpp"

namespace Lumiqhost::Canon::Testing {

namespace {

using Lumiq::Coord::ThreadRegistry;

// Fills the main loop's version-logger dependency without writing anything to the test log.
class SilentVersionLogger final : public Infrastructure::MainLoop::IVersionLogger {
  public:
    void LogVersionInformationAsync(const Lumiq::Coord::CancellationToken&) override {}
};

}  // namespace

CameraSimHarness::CameraSimHarness(
    Canon::Operations::CanonSdkLifecyclePauses pauses,
    Canon::Operations::Impl::CanonSessionPauses sessionPauses,
    Canon::Operations::Impl::CanonSessionOperation::HiddenPropertyAccessCodes accessCodes)
    : tracker(std::make_shared<Canon::CanonInFlightOperationTracker>(
          Lumiq::Coord::SystemMonotonicClock::Instance())),
      libUsb(LUMIQ_FAKE_LIBUSB_NAME) {
    // The loop's constructor needs the id of the thread that will run it, so the thread starts
    // first, reports its id and waits until the loop exists. The lambda holds copies of both
    // completions, and a result set on one side reaches the other.
    Lumiq::Coord::Completion<std::int32_t> mainThreadId;
    Lumiq::Coord::Completion<void> loopMade;
    mainThread_ = std::thread([this, mainThreadId, loopMade]() mutable {
        ThreadRegistry::SetCurrentThreadName("main");
        mainThreadId.TrySetResult(ThreadRegistry::CurrentManagedThreadId());
        try {
            // Bounded, so the thread ends by itself if the loop is never made. Once this wait
            // returns, the mainLoop member is assigned and can be used from this thread.
            loopMade.Wait(Bound());
        } catch (...) {
            return;  // the harness could not be made; its constructor reports why
        }
        mainLoop->RunMainLoop();
    });
    mainThreadId_ = mainThreadId.Wait(Bound());
    mainLoop = std::make_shared<Infrastructure::MainLoop::LumiqServerMainLoop>(
        lifetime, lockingFactory, tracker, platform, runState, std::make_shared<SilentVersionLogger>(),
        log.Factory(), mainThreadId_, Lumiq::Coord::SystemMonotonicClock::Instance());
    loopMade.TrySetResult();

    queue = std::make_shared<Canon::CanonOperationQueue>(executorValidator, mainLoop, mainLoop,
                                                         lockingFactory, tracker, log.Factory(), runState);
    executor =
        std::make_shared<Canon::CanonExecutorWorker>(queue, tracker, executorValidator, lockingFactory,
                                                     lifetime, platform, runState, nullptr, log.Factory());
    executor->StartAsync(Lumiq::Coord::CancellationToken::None());

    platformCleanup = std::make_shared<EDSDKLib::Utils::Mac::MacEdsdkPlatformCleanup>(
        log.Logger(EDSDKLib::Utils::Mac::MacEdsdkPlatformCleanup::kSourceContext),
        EDSDKLib::EdsdkBinding::Process(), libUsb);
    // Passed to both the lifecycle and the session operation, so the recorded thread ids come from
    // either. The lock is needed because a test may read them while another thread appends.
    auto recordDaemonStop = [this](const Lumiq::Log::Logger&) {
        std::lock_guard lock(daemonStopsMutex_);
        daemonStops_.push_back(ThreadRegistry::CurrentManagedThreadId());
    };
    downloadMonitor = std::make_shared<Canon::Events::Download::CanonDownloadMonitor>(log.Factory());
    lifecycle = std::make_shared<Canon::Operations::CanonSdkLifecycleOperation>(
        queue, platformCleanup, runState, downloadMonitor, *platform, log.Factory(), pauses,
        recordDaemonStop);
    eventWaiter = std::make_shared<Canon::Events::CanonEventWaiterNotifier>(
        std::make_shared<Canon::Events::CanonEventWaiterFactory>(std::make_shared<Utils::TimerFactory>(),
                                                                 log.Factory()));
    session = std::make_shared<Canon::Operations::Impl::CanonSessionOperation>(
        queue, eventWaiter,
        std::make_shared<Canon::Operations::Impl::CanonInternalPropertyOperation>(queue, log.Factory()),
        runState, log.Factory(), accessCodes, sessionPauses, recordDaemonStop);
    services = Canon::State::CameraModelServices::Create(lifecycle, session, log.Factory());
    store = std::make_shared<Canon::State::CanonStateStore>(log.Factory(), runState);
    rescan = std::make_shared<Canon::Operations::CanonRescanOperation>(queue, services, log.Factory());
    eventHandlers = Canon::CanonEventHandlers::Create(store, pendingEvents, log.Factory());
    // The final check compares with this baseline, not with 0: if the simulator already counts 2
    // violations here, 2 is still a pass at the end.
    violationsAtStart_ = simulator.ViolationCount();
}

CameraSimHarness::~CameraSimHarness() {
    StopEverything();
}

std::vector<std::int32_t> CameraSimHarness::DaemonStops() const {
    std::lock_guard lock(daemonStopsMutex_);
    return daemonStops_;
}

// Each call starts a new countdown of kBound, so every step of a test gets the full time. The
// sources are kept in bounds_, so they outlive the calls using their tokens. The mutex is needed
// because the main-loop thread asks for a bound while the constructor does too.
Lumiq::Coord::CancellationToken CameraSimHarness::Bound() {
    std::lock_guard lock(boundsMutex_);
    bounds_.emplace_back().CancelAfter(kBound);
    return bounds_.back().Token();
}

// For 2 cameras this yields ports sim-usb:001:0 and sim-usb:001:1 with body ids SIM0 and SIM1, one
// card each; 0 gives an empty array. The faults text is inserted unquoted, so it must itself be a
// JSON value, such as [].
std::string CameraSimHarness::Scenario(int cameras, const std::string& faults) {
    std::string json = R"({"version": 1, "models": {"A": {"description": "SIM Camera A"}}, "cameras": [)";
    for (int i = 0; i < cameras; ++i) {
        json += (i == 0 ? "" : ", ");
        json += R"({"model": "A", "port": "sim-usb:001:)" + std::to_string(i) + R"(", "body_id": "SIM)" +
                std::to_string(i) + R"(", "cards": [{"label": "SD1"}]})";
    }
    return json + R"(], "faults": )" + faults + "}";
}

void CameraSimHarness::LoadScenario(const std::string& scenarioJson) {
    // ASSERT_EQ leaves only this function, so the calling test goes on after a rejected scenario
    // unless it checks for a fatal failure.
    ASSERT_EQ(simulator.LoadScenario(scenarioJson), 0U) << scenarioJson;
}

Canon::CanonOperationResult<> CameraSimHarness::StartSdk() {
    return lifecycle->EdsInitializeSdkAsync(Bound());
}

Canon::CanonOperationResult<> CameraSimHarness::StopSdk() {
    return lifecycle->EdsTerminateSdkAsync(Bound());
}

Canon::Operations::Results::CameraListResult CameraSimHarness::Rescan() {
    return rescan->RescanAsync(Bound());
}

std::shared_ptr<Canon::State::CameraList> CameraSimHarness::StartWithCameras() {
    const auto started = StartSdk();
    EXPECT_TRUE(started.IsSuccess()) << started.Message();
    const auto rescanned = Rescan();
    EXPECT_TRUE(rescanned.IsSuccess()) << rescanned.Message();
    // The expectations above do not stop the test, so a rescan without data ends here with null
    // and leaves the store's list unchanged.
    if (!rescanned.HasResultData()) {
        return nullptr;
    }
    store->SetCameraList(rescanned.ResultData());
    return rescanned.ResultData();
}

void CameraSimHarness::ReleasePendingObjectEvents() {
    // The zero wait makes this drain only what is already queued: the loop ends at the first empty
    // read. Events of other kinds are taken out and dropped, since they have no object reference
    // to give back.
    while (const auto posted = pendingEvents->TryReadFor(std::chrono::nanoseconds(0), Bound())) {
        const auto* object =
            dynamic_cast<const Canon::Events::Pending::CanonObjectPendingEvent*>(posted->get());
        if (object != nullptr && object->ObjectRef() != nullptr) {
            const EDSDKLib::EdsRef reference = object->ObjectRef();
            const bool transfer = object->EventArgs().EventCode() == kEdsObjectEvent_DirItemRequestTransfer;
            // The SDK calls go through the operation queue instead of running on the test's
            // thread. Both values are captured by copy, so the operation does not depend on this
            // loop's locals.
            RunQueued([reference, transfer] {
                if (transfer) {
                    EDSDKLib::EDSDK::EdsDownloadCancel(reference);  // a transfer item is given back cancelled
                }
                return EDSDKLib::EDSDK::EdsRelease(reference) != kEdsRefCount_Invalid;
            });
            // Comes after the queued release has returned, so the reference stays counted while it
            // is still held.
            store->UntrackEventObjectRef(reference);
        }
    }
}

void CameraSimHarness::ExpectEverythingGivenBackAndStop() {
    store->TerminateAsync(Bound());
    ReleasePendingObjectEvents();
    // Checked while the SDK is still up, so that stopping it cannot be what brought the count to
    // 0. The camera model and the pending events have to be emptied first, as both hold live
    // objects.
    EXPECT_EQ(simulator.LiveObjectCount(), 0);
    const auto stopped = StopSdk();
    EXPECT_TRUE(stopped.IsSuccess()) << stopped.Message();
    EXPECT_EQ(simulator.ViolationCount(), violationsAtStart_) << simulator.LastViolation();
}

Canon::CanonOperationResult<> CameraSimHarness::Open(
    const std::shared_ptr<Canon::State::CameraListItem>& camera) {
    // All cameras opened here share one handler set, built on the same store and pending-event
    // queue that ReleasePendingObjectEvents works on.
    return session->OpenCameraAsync(eventHandlers, camera, Bound());
}

bool CameraSimHarness::RunQueued(std::function<bool()> action) {
    return queue
        ->ExecuteOperationAsync(
            [action = std::move(action)](Canon::CanonOperationContext<>&) { return action(); }, Bound(),
            "TestOperation")
        .IsSuccess();
}

// Called from the destructor, so standard exceptions become test failures instead of leaving it.
// The SDK and executor stages have separate try blocks: a failed SDK stop still lets the executor
// stop and the main thread be joined.
void CameraSimHarness::StopEverything() noexcept {
    try {
        store->TerminateAsync(Bound());
        ReleasePendingObjectEvents();
        // After ExpectEverythingGivenBackAndStop the SDK is normally down already, and this check
        // avoids a second terminate.
        if (runState->IsSdkRunning()) {
            lifecycle->EdsTerminateSdkAsync(Bound());
        }
    } catch (const std::exception& failure) {
        ADD_FAILURE() << "The harness could not stop the SDK: " << failure.what();
    }
    // As the composition root does after the SDK shutdown: a context the session operation registered
    // holds its camera (and through the camera model the operation itself) until it is disposed.
    session->Dispose();
    try {
        // Stopped only after the SDK work above, because the releases and the terminate run as
        // queued operations that need the executor.
        executor->StopAsync(Bound());
    } catch (const std::exception& failure) {
        ADD_FAILURE() << "The executor did not stop: " << failure.what();
    }
    // The request must come before the join, which would otherwise wait for a loop still running.
    // The join itself is required, since destroying a joinable std::thread ends the process.
    mainLoop->RequestStop();
    if (mainThread_.joinable()) {
        mainThread_.join();
    }
}

}  // namespace Lumiqhost::Canon::Testing
