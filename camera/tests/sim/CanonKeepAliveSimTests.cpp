/*
 * Runs the keep-alive worker over simulated cameras and checks which of them receive a command, in
 * what order, and what is logged. The worker gets the harness's session and store through thin
 * wrappers, one able to change things just before a keep-alive is passed on, the other counting
 * list reads. Evidence comes from two places: the worker's log lines and a file in which the
 * simulated SDK records its calls. Tests with cameras must start those first, then the worker, and
 * stop the worker before comparing whole lists of lines, since it would otherwise walk again after
 * its interval.
 */
#include "camera/Canon/CanonKeepAliveWorker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/CameraSimHarness.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon {
namespace {

using Canon::Testing::CameraSimHarness;
using namespace std::chrono_literals;
using Canon::CanonKeepAliveWorker;
using Canon::State::CameraListItem;
using Canon::State::CameraListItemExtensions;
using Lumiq::Coord::CancellationToken;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::WaitUntil;

// The harness's session operation; before passing a keep-alive on, it runs what the test says happened
// between the worker's look at the camera and the queued command.
class InterposingSession final : public Canon::Operations::ICanonSessionOperation {
  public:
    // Calls go straight to the wrapped operation; the keep-alive is the one method that does
    // something of its own first.
    explicit InterposingSession(std::shared_ptr<Canon::Operations::ICanonSessionOperation> inner)
        : inner_(std::move(inner)) {}
    Canon::CanonOperationResult<> OpenCameraAsync(const std::shared_ptr<Canon::ICanonEventHandlers>& handlers,
                                                  const std::shared_ptr<CameraListItem>& camera,
                                                  const CancellationToken& token) override {
        return inner_->OpenCameraAsync(handlers, camera, token);
    }
    Canon::CanonOperationResult<> CloseCameraAsync(const std::shared_ptr<CameraListItem>& camera,
                                                   const CancellationToken& token) override {
        return inner_->CloseCameraAsync(camera, token);
    }
    void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<CameraListItem>& camera,
                                            const CancellationToken& token) override {
        inner_->OpenAndImmediatelyCloseCameraAsync(camera, token);
    }
    Canon::CanonOperationResult<EDSDKLib::EdsSaveTo> GetSaveToAsync(
        const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) override {
        return inner_->GetSaveToAsync(camera, token);
    }
    Canon::CanonOperationResult<> SetSaveToAsync(const std::shared_ptr<CameraListItem>& camera,
                                                 EDSDKLib::EdsSaveTo value,
                                                 const CancellationToken& token) override {
        return inner_->SetSaveToAsync(camera, value, token);
    }
    Canon::CanonOperationResult<> SetUnlimitedHostCapacityAsync(const std::shared_ptr<CameraListItem>& camera,
                                                                const CancellationToken& token) override {
        return inner_->SetUnlimitedHostCapacityAsync(camera, token);
    }
    Canon::CanonOperationResult<> ExtendCameraShutDownTimerAsync(
        const std::shared_ptr<CameraListItem>& camera, const CancellationToken& token) override {
        // The hook runs to its end before the call is passed on, so its change is in place when
        // the inner operation starts. It is optional, and calling an empty std::function would
        // throw.
        if (before) {
            before(camera);
        }
        return inner_->ExtendCameraShutDownTimerAsync(camera, token);
    }
    // Nothing guards this member, so set it before the worker starts.
    std::function<void(const std::shared_ptr<CameraListItem>&)> before;

  private:
    const std::shared_ptr<Canon::Operations::ICanonSessionOperation> inner_;
};

// The harness's store, counting how often a walk asked for the camera list.
class ListCountingStore final : public Canon::State::ICanonStateStore {
  public:
    explicit ListCountingStore(std::shared_ptr<Canon::State::ICanonStateStore> inner)
        : inner_(std::move(inner)) {}
    std::shared_ptr<Canon::State::CameraList> GetCameraList() const override {
        // Counted before the call is passed on, so a request that finds no list counts as well.
        ++reads;
        return inner_->GetCameraList();
    }
    void SetCameraList(std::shared_ptr<Canon::State::CameraList> list) override {
        inner_->SetCameraList(list);
    }
    bool IsSdkInitialized() const noexcept override { return inner_->IsSdkInitialized(); }
    void SetSdkInitialized(bool initialized) noexcept override { inner_->SetSdkInitialized(initialized); }
    void TrackEventObjectRef(EDSDKLib::EdsRef ref) override { inner_->TrackEventObjectRef(ref); }
    void UntrackEventObjectRef(EDSDKLib::EdsRef ref) override { inner_->UntrackEventObjectRef(ref); }
    Canon::State::ReferenceCounts EventObjectRefCounts() const override {
        return inner_->EventObjectRefCounts();
    }
    Canon::State::ReferenceCounts GetHeldReferences() const override { return inner_->GetHeldReferences(); }
    void ReleaseResourcesAsync(const CancellationToken& token) override {
        inner_->ReleaseResourcesAsync(token);
    }
    void TerminateAsync(const CancellationToken& token) override { inner_->TerminateAsync(token); }
    // Mutable because the counting happens in a const method, and atomic because the test polls it
    // while the worker is running.
    mutable std::atomic<int> reads{0};

  private:
    const std::shared_ptr<Canon::State::ICanonStateStore> inner_;
};

// The harness with a call log of its own, three cameras A, B, C of which A and C are opened (B stays
// detected), and the keep-alive worker over them with a 1 s interval.
class KeepAliveSimTest : public ::testing::Test {
  protected:
    // Set before a scenario is loaded, and overwriting any earlier value, so that the SDK calls of
    // this test go to its own temporary folder and can't mix with those of another test.
    void SetUp() override { ::setenv("EDSDK_SIM_LOG", (logFolder_.Path() / "calls.jsonl").c_str(), 1); }
    // A worker is still present here when a failed assertion ended the test early; StopWorker
    // clears the pointer, so a regular stop isn't repeated.
    void TearDown() override {
        if (worker_) {
            worker_->StopAsync(harness.Bound());
        }
    }

    // The faults are a JSON array placed in the scenario, by which a test can delay a chosen SDK
    // call of a chosen camera. Opening cameras 0 and 2 leaves camera 1 as the one a walk must
    // skip.
    void StartCameras(const std::string& faults = "[]") {
        harness.LoadScenario(CameraSimHarness::Scenario(3, faults));
        list = harness.StartWithCameras();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(harness.Open(Camera(0)).IsSuccess());
        ASSERT_TRUE(harness.Open(Camera(2)).IsSuccess());
        // Taken last, so that commands sent while opening the cameras are left out of later
        // counts. At this point the stored number is still 0, so the call returns the full count.
        sendCommandsBefore_ = SendCommands();
    }

    // The interval has to be in the configuration before the start, because the worker reads it
    // then. The timeout is the limit for a single camera; its default of 5 s is long enough that
    // only a test asking for a shorter one sees a timeout.
    void StartWorker(std::int32_t intervalSeconds = 1, std::chrono::milliseconds cameraTimeout = 5000ms) {
        configuration->SetCameraKeepAliveIntervalSeconds(intervalSeconds);
        worker_ = std::make_shared<CanonKeepAliveWorker>(store, session, configuration, harness.log.Factory(),
                                                         cameraTimeout);
        worker_->StartAsync(CancellationToken::None());
    }
    // Clearing the pointer tells TearDown that there is nothing left to stop.
    void StopWorker() {
        worker_->StopAsync(harness.Bound());
        worker_.reset();
    }

    std::shared_ptr<CameraListItem> Camera(std::size_t index) const { return (*list)[index]; }
    std::string Id(std::size_t index) const { return CameraListItemExtensions::GetId(*Camera(index)); }
    // Reads the call log anew each time and subtracts the commands of the opens, so a result of 2
    // means two commands since StartCameras finished.
    std::size_t SendCommands() const {
        const auto calls = Lumiq::Testing::SimCallLogFile(logFolder_.Path() / "calls.jsonl").Calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "EdsSendCommand")) -
               sendCommandsBefore_;
    }
    // Keeps only the worker's own lines, in the order they were logged; the harness's other
    // components write to the same sink.
    std::vector<std::string> WorkerMessages(LogLevel level) {
        std::vector<std::string> messages;
        for (const auto& event : harness.log.Sink().Events()) {
            if (event.SourceContext() == CanonKeepAliveWorker::kSourceContext && event.Level() == level) {
                messages.push_back(event.RenderMessage({.literalStrings = true, .json = true}));
            }
        }
        return messages;
    }
    std::size_t Logged(const std::string& message) const { return harness.log.CountOf(message); }

    // Declared first and therefore destroyed last, after the harness whose simulated SDK writes
    // its call log into this folder.
    Lumiq::Testing::TempDirectory logFolder_;
    CameraSimHarness harness;
    // The wrappers take their inner objects from the harness, so they must be declared after it.
    std::shared_ptr<InterposingSession> session = std::make_shared<InterposingSession>(harness.session);
    std::shared_ptr<ListCountingStore> store = std::make_shared<ListCountingStore>(harness.store);
    std::shared_ptr<Configuration::LumiqServerConfiguration> configuration =
        std::make_shared<Configuration::LumiqServerConfiguration>();
    std::shared_ptr<Canon::State::CameraList> list;

  private:
    std::shared_ptr<CanonKeepAliveWorker> worker_;
    std::size_t sendCommandsBefore_ = 0;  // those of the opens
};

TEST_F(KeepAliveSimTest, EachWalkReachesTheOpenCamerasInOrderAndSkipsTheOthers) {
    StartCameras();
    StartWorker();

    // C is the last open camera in the list, so its line means that the first walk has dealt with
    // all of them. Stopping right away keeps a second walk, due after 1 s, out of the exact
    // comparison below.
    ASSERT_TRUE(WaitUntil([&] { return Logged("Camera keep-alive sent. Camera=" + Id(2)) == 1; }));
    StopWorker();

    // B has no line at all, not even one for being skipped, and the stop adds the last entry.
    EXPECT_EQ(WorkerMessages(LogLevel::Debug),
              (std::vector<std::string>{"Camera keep-alive sent. Camera=" + Id(0),
                                        "Camera keep-alive sent. Camera=" + Id(2),
                                        "Camera keep-alive worker stopped."}));
    EXPECT_EQ(WorkerMessages(LogLevel::Information),
              std::vector<std::string>{"Camera keep-alive enabled, interval 1s."});
    EXPECT_EQ(SendCommands(), 2U);
}

TEST_F(KeepAliveSimTest, AnInvalidatedItemIsSkippedThoughItsStateSaysOpened) {
    StartCameras();
    // Camera A's session is closed and its reference given back by hand; the item is then only marked
    // invalidated, its state left at Opened.
    const auto a = Camera(0);
    ASSERT_TRUE(harness.session->CloseCameraAsync(a, harness.Bound()).IsSuccess());
    // The reference is copied into the lambda while the item still holds it, and the release runs
    // on the SDK queue like the other SDK calls.
    ASSERT_TRUE(
        harness.RunQueued([ref = a->CameraReference()] { return EDSDKLib::EDSDK::EdsRelease(ref) == 0; }));
    a->SetCameraState(CameraListItem::CameraStateType::Opened);
    a->DropReferences();
    // Secures the premise of the test: had dropping the references changed the state, the worker
    // could skip A because of its state, and the check for invalidation would go untested.
    ASSERT_EQ(a->CameraState(), CameraListItem::CameraStateType::Opened);
    StartWorker();

    ASSERT_TRUE(WaitUntil([&] { return Logged("Camera keep-alive sent. Camera=" + Id(2)) == 1; }));
    StopWorker();

    EXPECT_EQ(Logged("Camera keep-alive sent. Camera=" + Id(0)), 0U);
    // The single command is the one for C.
    EXPECT_EQ(SendCommands(), 1U);
}

// The parameter is the configured interval in seconds; zero and a negative number must both switch
// the worker off.
class KeepAliveDisabledSimTest : public KeepAliveSimTest,
                                 public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(KeepAliveDisabledSimTest, OnlyTheDisabledLineAndNothingSent) {
    StartCameras();
    StartWorker(GetParam());
    // Stopping must also work for a worker that never began to walk.
    StopWorker();

    // The line names the interval as 0 even when -1 was configured.
    EXPECT_EQ(WorkerMessages(LogLevel::Information),
              std::vector<std::string>{"Camera keep-alive is disabled (CameraKeepAliveIntervalSeconds=0)."});
    // A disabled worker doesn't write the "stopped" line either, which an enabled one logs at this
    // level.
    EXPECT_TRUE(WorkerMessages(LogLevel::Debug).empty());
    EXPECT_EQ(SendCommands(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Intervals, KeepAliveDisabledSimTest, ::testing::Values(0, -1),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // minus sign has to be spelled out.
                             return info.param == 0 ? std::string("Zero") : std::string("MinusOne");
                         });

// Pairs an interval with the exact line expected for it; the name becomes the suffix of the test.
struct StartLineCase {
    const char* name;
    std::int32_t intervalSeconds;
    const char* line;
};

class KeepAliveStartLineSimTest : public KeepAliveSimTest,
                                  public ::testing::WithParamInterface<StartLineCase> {};

// Reading the interval and saying so is the worker's start-up: the line is there when the start returns.
TEST_P(KeepAliveStartLineSimTest, TheStartLineIsWrittenBeforeTheStartReturns) {
    // No cameras are started, as the line depends on the interval alone.
    StartWorker(GetParam().intervalSeconds);
    // Deliberately read without waiting: a line written later by the worker's background work
    // would be missed here and fail the test.
    EXPECT_EQ(WorkerMessages(LogLevel::Information), std::vector<std::string>{GetParam().line});
    StopWorker();
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, KeepAliveStartLineSimTest,
    ::testing::Values(StartLineCase{"Enabled", 30, "Camera keep-alive enabled, interval 30s."},
                      StartLineCase{"Disabled", 0,
                                    "Camera keep-alive is disabled (CameraKeepAliveIntervalSeconds=0)."}),
    [](const ::testing::TestParamInfo<StartLineCase>& info) { return std::string(info.param.name); });

TEST_F(KeepAliveSimTest, WithoutAStartedSdkAWalkFindsNoListAndSendsNothing) {
    StartWorker();
    // A walk without a list logs nothing, so the wait is on the number of list reads instead.
    // Asking for a second one shows that the worker carried on after finding no list the first
    // time.
    ASSERT_TRUE(WaitUntil([&] { return store->reads.load() >= 2; }));
    StopWorker();

    EXPECT_EQ(SendCommands(), 0U);
    // The line of the stop is the only one, so an absent list isn't reported as a failure.
    EXPECT_EQ(WorkerMessages(LogLevel::Debug), std::vector<std::string>{"Camera keep-alive worker stopped."});
}

TEST_F(KeepAliveSimTest, ACameraPastItsLimitIsLoggedAndTheNextOneStillSent) {
    // A's command takes 800 ms against a limit of 500 ms, so the worker gives up on it after 0.5
    // s. Even if C must wait for the remaining 300 ms, that is still within its own 500 ms.
    StartCameras(R"([{"fn": "EdsSendCommand", "camera": 0, "calls": [1], "delay_ms": 800}])");
    StartWorker(1, 500ms);

    ASSERT_TRUE(WaitUntil([&] { return Logged("Camera keep-alive sent. Camera=" + Id(2)) == 1; }));
    StopWorker();

    // Exactly one warning, for A; a timeout must neither end the walk nor affect the camera after
    // it.
    EXPECT_EQ(WorkerMessages(LogLevel::Warning),
              std::vector<std::string>{"Camera keep-alive timed out after 0.5s. Camera=" + Id(0)});
}

TEST_F(KeepAliveSimTest, AStopDuringAWalkReachesNoFurtherCamera) {
    // 1500 ms leaves time to stop the worker while A's command is running, yet stays under the
    // default limit of 5000 ms, so no timeout can occur.
    StartCameras(R"([{"fn": "EdsSendCommand", "camera": 0, "calls": [1], "delay_ms": 1500}])");
    StartWorker();
    // Waits until the queue is really executing A's keep-alive; a stop before that would test a
    // worker that had not reached any camera.
    ASSERT_TRUE(WaitUntil([&] {
        const auto current = harness.tracker->CurrentOperation();
        return current && current->OperationName == "ExtendCameraShutDownTimerAsync";
    }));

    StopWorker();

    EXPECT_EQ(Logged("Camera keep-alive sent. Camera=" + Id(2)), 0U);
    // Being interrupted by a stop must not be reported as a timeout.
    EXPECT_TRUE(WorkerMessages(LogLevel::Warning).empty());
    EXPECT_EQ(WorkerMessages(LogLevel::Debug).back(), "Camera keep-alive worker stopped.");
    // The command already running for A ends; nothing for C follows it.
    ASSERT_TRUE(WaitUntil([&] { return SendCommands() == 1; }));
    // An empty piece of work sent through the queue: once it has run, a command for C queued
    // before it would have run too and would show in the count that follows.
    EXPECT_TRUE(harness.RunQueued([] { return true; }));
    EXPECT_EQ(SendCommands(), 1U);
}

// One way in which the situation can change after the worker has judged camera A fit for a
// keep-alive, with the number of SDK commands that may still be sent.
struct LateChangeCase {
    const char* name;
    // What happens between the worker's look at camera A and its queued command.
    std::function<void(CameraSimHarness&, const std::shared_ptr<CameraListItem>&)> change;
    // Tells the test to restore the run state at the end.
    bool sdkStopped;
    std::size_t expectedSendCommands;  // C's, when only A changed
};

class KeepAliveLateChangeSimTest : public KeepAliveSimTest,
                                   public ::testing::WithParamInterface<LateChangeCase> {};

TEST_P(KeepAliveLateChangeSimTest, TheQueuedCommandChecksAgainAndMakesNoSdkCall) {
    StartCameras();
    std::atomic<bool> changed{false};
    session->before = [&](const std::shared_ptr<CameraListItem>& camera) {
        // The exchange lets the change happen once, at the first keep-alive, which is A's. The
        // later call for C passes unchanged, so an effect on C can come only from what was done at
        // A.
        if (!changed.exchange(true)) {
            GetParam().change(harness, camera);
        }
    };
    StartWorker();

    // Waits for two lines of whatever content rather than for C's "sent" line, because C gets no
    // command either when the SDK is marked as stopped.
    ASSERT_TRUE(WaitUntil([&] { return WorkerMessages(LogLevel::Debug).size() >= 2; }));
    StopWorker();

    // rfind with start position 0 returns 0 only if the line begins with this text; the reason
    // that follows is left open, as it may differ between the cases.
    EXPECT_EQ(WorkerMessages(LogLevel::Debug)[0].rfind("Camera keep-alive failed. Camera=" + Id(0), 0), 0U);
    EXPECT_EQ(SendCommands(), GetParam().expectedSendCommands);
    if (GetParam().sdkStopped) {
        harness.runState->MarkSdkRunning();  // the SDK was never stopped for real: the harness stops it
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeepAliveLateChangeSimTest,
    ::testing::Values(LateChangeCase{"ItemReleased",
                                     [](CameraSimHarness& h, const std::shared_ptr<CameraListItem>& camera) {
                                         // Only A's item is cleared, so C still gets its command
                                         // and the expected count is 1.
                                         camera->ClearAsync(h.Bound());
                                     },
                                     false, 1},
                      LateChangeCase{"SdkMarkedStopped",
                                     [](CameraSimHarness& h, const std::shared_ptr<CameraListItem>&) {
                                         // This affects all cameras, so neither A nor C may lead
                                         // to an SDK call and the expected count is 0.
                                         h.runState->MarkSdkStopped();
                                     },
                                     true, 0}),
    [](const ::testing::TestParamInfo<LateChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Canon
