/*
 * Drives SDK start, SDK stop, reference release and the discarding of object events against the
 * simulator, through CameraSimHarness. The lifecycle tests let a start or terminate succeed, fail
 * or lose its caller at a chosen moment, then compare the run state, the result message and the
 * log with what the simulator still accepts. CancelWhen and LateTerminateQueue produce those
 * moments: the first cancels once a condition holds, the second keeps the terminate function back
 * so the test can run it late. Two parameterised suites then check reference counts and the order
 * of SDK calls, and finish by having the harness confirm that everything was given back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/Events/CanonEventContextRegistry.hpp"
#include "camera/Canon/Events/Pending/CanonObjectPendingEvent.hpp"
#include "camera/testing/CameraSimHarness.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/tests/SdkTestSupport.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Canon {
namespace {

using Canon::CanonOperationPhase;
using Canon::Events::CanonEventContextRegistry;
using Canon::Events::CanonEventHandlerContext;
using Canon::Events::Pending::CanonObjectPendingEvent;
using Canon::Testing::CameraSimHarness;
using EDSDKLib::EDSDK;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::LogLevel;

// Counted by the abandonment tests: once when the terminate never ran, zero times when it did.
constexpr std::string_view kTerminateWarning =
    "EdsTerminateSDK did not complete; treating the SDK as still running.";

// Cancels `source` from a thread of its own once `condition` holds (bounded).
class CancelWhen {
  public:
    // `source` is captured by reference and so is whatever the condition refers to; both must
    // outlive this object.
    CancelWhen(CancellationTokenSource& source, std::function<bool()> condition)
        : thread_([&source, condition = std::move(condition)] {
              // The outcome of the wait is not looked at: when the bound runs out the source is
              // cancelled all the same, so the call under test ends and the test fails on its
              // expectations instead of hanging.
              WaitUntil(condition);
              source.Cancel();
          }) {}
    // The join ends the thread's use of `source`. The tests put the object in an inner block so
    // that the cancelling thread is gone before they check the outcome.
    ~CancelWhen() { thread_.join(); }

  private:
    std::thread thread_;
};

// The current operation is fetched once, so name and phase are read from the same object even if
// the queue moves on in between. With no current operation the answer is false.
bool Executing(const CameraSimHarness& harness, std::string_view operation) {
    const auto current = harness.tracker->CurrentOperation();
    return current && current->OperationName == operation && current->Phase == CanonOperationPhase::Executing;
}

TEST(CanonSdkLifecycleOperationSimTest, StartStopStartRunsOnTheMainThreadWithoutViolation) {
    CameraSimHarness harness;
    harness.LoadScenario(CameraSimHarness::Scenario(1));

    const auto started = harness.StartSdk();
    EXPECT_TRUE(started.IsSuccess());
    EXPECT_EQ(started.Message(), "EdsInitializeSDK OK");
    EXPECT_TRUE(harness.runState->IsSdkRunning());

    const auto stopped = harness.StopSdk();
    EXPECT_TRUE(stopped.IsSuccess());
    EXPECT_EQ(stopped.Message(), "EdsTerminateSDK OK");
    EXPECT_FALSE(harness.runState->IsSdkRunning());

    const auto again = harness.StartSdk();
    EXPECT_TRUE(again.IsSuccess()) << again.Message();
    EXPECT_TRUE(harness.runState->IsSdkRunning());
    // Looked at after start, stop and start: exactly two entries, and both carry the main thread's
    // id. Comparing whole vectors checks the count and the threads together.
    EXPECT_EQ(harness.DaemonStops(),
              (std::vector<std::int32_t>{harness.MainThreadId(), harness.MainThreadId()}));
    const auto rescanned = harness.Rescan();
    EXPECT_TRUE(rescanned.IsSuccess()) << rescanned.Message();
    // The store takes over the new list before the final check, which expects all SDK objects to
    // be given back.
    harness.store->SetCameraList(rescanned.ResultData());
    harness.ExpectEverythingGivenBackAndStop();
}

TEST(CanonSdkLifecycleOperationSimTest, AFailingStartIsTracedLoggedAndLeavesTheSdkNotRunning) {
    CameraSimHarness harness;
    harness.LoadScenario(
        CameraSimHarness::Scenario(1, R"([{"fn": "EdsInitializeSDK", "error": "EDS_ERR_INTERNAL_ERROR"}])"));

    const auto started = harness.StartSdk();

    EXPECT_FALSE(started.IsSuccess());
    EXPECT_EQ(started.Message(), "EdsInitializeSDK Error: EDS_ERR_INTERNAL_ERROR");
    // The numeric value of the EDS_ERR_INTERNAL_ERROR named in the message; the result carries
    // both forms.
    EXPECT_EQ(started.EdsError(), 2U);
    EXPECT_FALSE(harness.runState->IsSdkRunning());
    EXPECT_EQ(harness.log.CountOf(" Failed Error: EDS_ERR_INTERNAL_ERROR"), 1U);
}

TEST(CanonSdkLifecycleOperationSimTest, AStartCancelledInItsPauseLeavesTheSdkStartedAndRunning) {
    auto pauses = CameraSimHarness::ShortPauses();
    // One minute is far longer than the canceller needs to notice the running state, so the
    // cancellation lands inside the pause and not after it. The other pauses stay short.
    pauses.AfterStart = std::chrono::minutes(1);
    CameraSimHarness harness(pauses);
    harness.LoadScenario(CameraSimHarness::Scenario(1));
    CancellationTokenSource caller;
    {
        // The run state turns to running before the pause, which makes it the signal that the
        // initialise call itself is already done.
        CancelWhen cancel(caller, [&] { return harness.runState->IsSdkRunning(); });
        EXPECT_THROW(harness.lifecycle->EdsInitializeSdkAsync(caller.Token()), OperationCanceledException);
    }

    EXPECT_TRUE(harness.runState->IsSdkRunning());
    // The exception reached the caller, yet the SDK is initialised: a regular terminate has to
    // succeed, which it could not do if the cancelled start had been rolled back.
    const auto stopped = harness.StopSdk();
    EXPECT_EQ(stopped.Message(), "EdsTerminateSDK OK");
}

TEST(CanonSdkLifecycleOperationSimTest, ATerminateAbandonedBeforeItRanKeepsTheSdkRunningAndWarnsOnce) {
    CameraSimHarness harness;
    harness.LoadScenario(CameraSimHarness::Scenario(1));
    ASSERT_TRUE(harness.StartSdk().IsSuccess());
    // Hold the main thread with a main-thread operation, so the terminate call cannot start.
    Gate release;
    Canon::ExecutionOptions onMain;
    onMain.RunOnThread = Canon::ExecutionOptions::RunThread::MainThread;
    // ExecuteOperationAsync returns only when its action has finished, and this action waits for
    // the gate, so the call needs a thread of its own.
    std::thread blocker([&] {
        harness.queue->ExecuteOperationAsync(
            [&release](Canon::CanonOperationContext<>&) { return release.Wait(); }, onMain, harness.Bound(),
            "Blocker");
    });
    // Without this wait the terminate could reach the main thread ahead of the blocker and simply
    // run.
    ASSERT_TRUE(WaitUntil([&] { return Executing(harness, "Blocker"); }));

    CancellationTokenSource caller;
    {
        // The run state leaves running as soon as the terminate is requested, while its SDK call
        // is still stuck behind the blocker. Cancelling at that point abandons a terminate that
        // has not run.
        CancelWhen cancel(caller, [&] { return !harness.runState->IsSdkRunning(); });
        EXPECT_THROW(harness.lifecycle->EdsTerminateSdkAsync(caller.Token()), OperationCanceledException);
    }
    // The gate opens only after the caller has given up; opened earlier, the terminate could still
    // get its turn.
    release.Open();
    blocker.join();

    // Abandoning has put the state back to running, since nothing was terminated.
    EXPECT_TRUE(harness.runState->IsSdkRunning());
    EXPECT_EQ(harness.log.CountOf(kTerminateWarning), 1U);
    // The SDK is still initialised: a real terminate succeeds now.
    EXPECT_EQ(harness.StopSdk().Message(), "EdsTerminateSDK OK");
    // Still one: the terminate that succeeded adds no second warning.
    EXPECT_EQ(harness.log.CountOf(kTerminateWarning), 1U);
}

TEST(CanonSdkLifecycleOperationSimTest, ATerminateAbandonedWhileRunningLeavesTheSdkStoppedWithoutWarning) {
    CameraSimHarness harness;
    // The 300 ms delay holds the SDK call open long enough for the canceller to find it in
    // progress.
    harness.LoadScenario(CameraSimHarness::Scenario(1, R"([{"fn": "EdsTerminateSDK", "delay_ms": 300}])"));
    ASSERT_TRUE(harness.StartSdk().IsSuccess());

    CancellationTokenSource caller;
    {
        // Only once the SDK call sits in its delay has the queued function claimed the terminate; an
        // earlier give-up (the item already executing, its claim not yet taken) is the other test's case.
        CancelWhen cancel(caller, [&] {
            return Executing(harness, "EdsTerminateSdkAsync") && harness.simulator.HeldCallCount() > 0;
        });
        EXPECT_THROW(harness.lifecycle->EdsTerminateSdkAsync(caller.Token()), OperationCanceledException);
    }
    // The caller has left, but its operation goes on to the end of the delay. The final state can
    // be read only once the tracker shows nothing running.
    ASSERT_TRUE(WaitUntil([&] { return harness.tracker->CurrentOperation() == nullptr; }));

    EXPECT_FALSE(harness.runState->IsSdkRunning());
    EXPECT_EQ(harness.log.CountOf(kTerminateWarning), 0U);
    // The SDK was terminated: the simulator takes a new world only then.
    EXPECT_EQ(harness.simulator.LoadBuiltInScenario(), 0U);
}

// Hands the first terminate function to the test instead of running it and lets its caller give up
// at once, as when the caller's token fires while the item waits for the SDK lock; the rest goes to
// the real queue.
class LateTerminateQueue final : public Canon::ICanonOperationQueue {
  public:
    // `real` gets every call except the first terminate, so operations that pass through behave as
    // they do on the harness queue.
    explicit LateTerminateQueue(std::shared_ptr<Canon::ICanonOperationQueue> real) : real_(std::move(real)) {}

    Canon::CanonOperationResult<> ExecuteOperationAsync(
        std::function<bool(Canon::CanonOperationContext<>&)> action,
        const Lumiq::Coord::CancellationToken& token, std::string_view name) override {
        return real_->ExecuteOperationAsync(std::move(action), token, name);
    }
    Canon::CanonOperationResult<> ExecuteOperationAsync(
        std::function<bool(Canon::CanonOperationContext<>&)> action, const Canon::ExecutionOptions& options,
        const Lumiq::Coord::CancellationToken& token, std::string_view name) override {
        // An empty `late` means no terminate has been caught yet; once it is filled, further
        // terminates go to the real queue.
        if (name == "EdsTerminateSdkAsync" && !late) {
            // The function is kept together with its options, so that the test can later queue it
            // under the same conditions.
            late = std::move(action);
            lateOptions = options;
            // A source cancelled on the spot supplies the token for the exception, so the
            // lifecycle sees the same kind of cancellation as from a real caller.
            CancellationTokenSource gaveUp;
            gaveUp.Cancel();
            throw OperationCanceledException(gaveUp.Token());
        }
        return real_->ExecuteOperationAsync(std::move(action), options, token, name);
    }

    std::function<bool(Canon::CanonOperationContext<>&)> late;
    Canon::ExecutionOptions lateOptions;

  protected:
    bool ExecuteOperationInternalAsync(std::shared_ptr<Canon::CanonOperationContext<>>,
                                       std::function<bool(Canon::CanonOperationContext<>&)>,
                                       const Canon::ExecutionOptions&, const Lumiq::Coord::CancellationToken&,
                                       std::string_view) override {
        // Throws instead of returning false, so an unexpected use of the typed form shows up as an
        // error and cannot pass for a failed operation.
        throw std::logic_error("the terminate uses the untyped forms only");
    }

  private:
    std::shared_ptr<Canon::ICanonOperationQueue> real_;
};

// Plays the give-up and the late run one after the other on a single thread, so the order does not
// depend on timing.
TEST(CanonSdkLifecycleOperationSimTest, ATerminateCallRunningAfterItsCallerGaveUpDoesNotTerminate) {
    CameraSimHarness harness;
    harness.LoadScenario(CameraSimHarness::Scenario(1));
    ASSERT_TRUE(harness.StartSdk().IsSuccess());
    auto lateQueue = std::make_shared<LateTerminateQueue>(harness.queue);
    // A second lifecycle that differs from the harness's own by its queue but shares its run
    // state, so `harness.runState` shows the effect of the calls made here.
    Canon::Operations::CanonSdkLifecycleOperation lifecycle(
        lateQueue, harness.platformCleanup, harness.runState, harness.downloadMonitor, *harness.platform,
        harness.log.Factory(), CameraSimHarness::ShortPauses());

    EXPECT_THROW(lifecycle.EdsTerminateSdkAsync(harness.Bound()), OperationCanceledException);
    ASSERT_TRUE(lateQueue->late);
    // The kept function now runs on the real queue. It has to notice that its caller is gone and
    // return false without calling EdsTerminateSDK, otherwise the SDK would stop while the run
    // state says running.
    const auto lateRun = harness.queue->ExecuteOperationAsync(lateQueue->late, lateQueue->lateOptions,
                                                              harness.Bound(), "EdsTerminateSdkAsync");

    EXPECT_FALSE(lateRun.IsSuccess());
    EXPECT_TRUE(harness.runState->IsSdkRunning());
    // The warning comes from the give-up; the late run adds none.
    EXPECT_EQ(harness.log.CountOf(kTerminateWarning), 1U);
    // Goes through the harness's own lifecycle and its real queue, and succeeds only because the
    // SDK was left initialised.
    EXPECT_EQ(harness.StopSdk().Message(), "EdsTerminateSDK OK");
}

struct ReleaseCase {
    std::string name;
    // Decides whether references that remain after the release count as a failure.
    bool zeroRequired;
    bool success;
    std::string message;
    bool errorLogged;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class ReleaseResourceSimTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseResourceSimTest, ReleasesOnceAndJudgesTheRemainingCount) {
    const ReleaseCase& c = GetParam();
    CameraSimHarness harness;
    harness.LoadScenario(CameraSimHarness::Scenario(1));
    const auto list = harness.StartWithCameras();
    ASSERT_NE(list, nullptr);
    const EDSDKLib::EdsRef listRef = list->CameraListReference();
    // The list starts with one reference; the two retains raise the count to 2 and then 3, and &&
    // keeps them in that order. The release under test therefore has to leave 2.
    ASSERT_TRUE(harness.RunQueued(
        [listRef] { return EDSDK::EdsRetain(listRef) == 2 && EDSDK::EdsRetain(listRef) == 3; }));

    const auto released =
        harness.lifecycle->ReleaseResourceAsync(listRef, "Test.CameraList", harness.Bound(), c.zeroRequired);

    EXPECT_EQ(released.IsSuccess(), c.success);
    EXPECT_EQ(released.Message(), c.message);
    // One release took 3 down to 2 in both cases. Only the verdict on that 2 differs, and the SDK
    // error stays 0 even where the result is a failure, because the SDK call itself succeeded.
    EXPECT_EQ(released.ResultData(), 2U);
    EXPECT_EQ(released.EdsError(), 0U);
    EXPECT_EQ(harness.log.CountOf("Failed to release resource Test.CameraList RefCount: 2"),
              c.errorLogged ? 1U : 0U);

    // Undoes the second retain, 2 down to 1, which leaves just the reference the list had at the
    // start for the final check.
    ASSERT_TRUE(harness.RunQueued([listRef] { return EDSDK::EdsRelease(listRef) == 1; }));
    harness.ExpectEverythingGivenBackAndStop();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReleaseResourceSimTest,
                         ::testing::Values(ReleaseCase{"ZeroRequired", true, false,
                                                       "ReleaseResource(Test.CameraList) RefCount: 2", true},
                                           ReleaseCase{"ZeroNotRequired", false, true,
                                                       "ReleaseResource(Test.CameraList) OK", false}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) { return info.param.name; });

struct DiscardCase {
    std::string name;
    std::uint32_t eventCode;
    std::string message;
    // Names of the SDK calls the discard must make, in order and with nothing in between.
    std::vector<std::string> callsAfterEvent;
};

void PrintTo(const DiscardCase& c, std::ostream* os) {
    *os << c.name;
}

class DiscardObjectEventSimTest : public ::testing::TestWithParam<DiscardCase> {};

TEST_P(DiscardObjectEventSimTest, CancelsATransferRequestBeforeTheRelease) {
    const DiscardCase& c = GetParam();
    Lumiq::Testing::TempDirectory folder;
    const Lumiq::Testing::SimCallLogFile callLog(folder.Path() / "calls.jsonl");
    ::setenv("EDSDK_SIM_LOG", callLog.Path().c_str(), 1);
    // The log variable is set only from here to the end of the camera start; clearing it
    // afterwards keeps later tests in this process from writing into this test's temporary folder.
    CameraSimHarness harness;
    harness.LoadScenario(CameraSimHarness::Scenario(1));
    const auto list = harness.StartWithCameras();
    ::unsetenv("EDSDK_SIM_LOG");
    ASSERT_NE(list, nullptr);
    const auto camera = (*list)[0];
    auto& registry = CanonEventContextRegistry::Instance();
    // The registry is a process-wide singleton, so this entry would stay after the test if it were
    // not freed at the end.
    const std::uintptr_t context = registry.AllocateCameraContext(
        std::make_shared<CanonEventHandlerContext>(camera, 0), harness.eventHandlers);
    const auto handler = harness.eventHandlers->ObjectEventHandler();
    ASSERT_TRUE(harness.RunQueued([camera, handler, context] {
        return EDSDK::EdsSetObjectEventHandler(camera->CameraReference(), kEdsObjectEvent_All, handler,
                                               CanonEventContextRegistry::ToContext(context)) == 0;
    }));
    // A bare session: the handler above stays the only one registered.
    ASSERT_TRUE(
        harness.RunQueued([camera] { return EDSDK::EdsOpenSession(camera->CameraReference()) == 0; }));
    // The session was opened by a bare SDK call, which does not touch the list item, so the state
    // is set by hand.
    camera->SetCameraState(Canon::State::CameraListItem::CameraStateType::Opened);

    // The code travels as a decimal string: 0x208 is sent as "520". With "ref" set to "file" the
    // event carries an object reference, the one to be discarded.
    ASSERT_EQ(harness.simulator.Control(R"({"action": "object_event", "camera": 0, "event": ")" +
                                        std::to_string(c.eventCode) + R"(", "ref": "file"})"),
              0U);
    // The event handler only posts the event, and the test picks it up here, waiting no longer
    // than the bound.
    const auto posted = harness.pendingEvents->TryReadFor(CameraSimHarness::kBound, harness.Bound());
    ASSERT_TRUE(posted.has_value());
    const auto* objectEvent = dynamic_cast<const CanonObjectPendingEvent*>(posted->get());
    ASSERT_NE(objectEvent, nullptr);
    // The pump's EdsGetEvent line is written once the callback has returned: leave the pump out.
    const auto sdkCalls = [&callLog] {
        std::vector<std::string> calls = callLog.Calls();
        std::erase(calls, "EdsGetEvent");
        return calls;
    };
    // Marks where the log stood before the discard; the calls from this index on are the ones the
    // discard made.
    const std::size_t callsBefore = sdkCalls().size();

    const auto discarded =
        harness.lifecycle->DiscardObjectEventRefAsync(objectEvent->ObjectRef(), c.eventCode, harness.Bound());

    EXPECT_TRUE(discarded.IsSuccess());
    EXPECT_EQ(discarded.Message(), c.message);
    // Zero references left: the event's reference was the last one, so the object is gone after
    // the release.
    EXPECT_EQ(discarded.ResultData(), 0U);
    const std::vector<std::string> calls = sdkCalls();
    // The comparison is ordered. The cancel needs a live reference, so it has to come before the
    // release that ends it.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(callsBefore), calls.end()),
              c.callsAfterEvent);

    registry.Free(context);
    harness.ExpectEverythingGivenBackAndStop();
}

// The two events differ in one call: a transfer request is first answered with EdsDownloadCancel,
// while a created item only needs its reference released.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscardObjectEventSimTest,
    ::testing::Values(DiscardCase{"DirItemCreated",
                                  kEdsObjectEvent_DirItemCreated,
                                  "DiscardObjectEventRef(Event=0x204) EdsRelease RefCount=0",
                                  {"EdsRelease"}},
                      DiscardCase{"DirItemRequestTransfer",
                                  kEdsObjectEvent_DirItemRequestTransfer,
                                  "DiscardObjectEventRef(Event=0x208) EdsRelease RefCount=0",
                                  {"EdsDownloadCancel", "EdsRelease"}}),
    [](const ::testing::TestParamInfo<DiscardCase>& info) { return info.param.name; });

}  // namespace
}  // namespace Lumiqhost::Canon
