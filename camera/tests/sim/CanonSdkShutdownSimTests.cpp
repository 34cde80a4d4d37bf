#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "camera/Canon/CanonSdkShutdownSequence.hpp"
#include "camera/Canon/CanonSdkShutdownService.hpp"
#include "camera/Canon/Operations/Impl/CanonVolumeOperation.hpp"
#include "camera/testing/DownloadSimRig.hpp"
#include "sdk/Canon/CanonSdkWorkScope.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon {
namespace {

using Canon::Testing::DownloadSimRig;
using namespace std::chrono_literals;
using Canon::CanonOperationResult;
using Canon::CanonSdkShutdownLimits;
using Canon::CanonSdkShutdownSequence;
using Canon::CanonSdkShutdownService;
using Canon::CanonSdkShutdownTrigger;
using Lumiq::Coord::CancellationToken;
using Lumiq::Testing::WaitUntil;

// The sequence and the service log under separate source contexts. Keeping them apart lets a test
// check the exact lines of one without the other's lines in between.
constexpr const char* kSequence = CanonSdkShutdownSequence::kSourceContext;
constexpr const char* kService = CanonSdkShutdownService::kSourceContext;

// The harness's lifecycle operation, noting how many SDK objects are alive when the terminate is asked for.
class TerminateWatchingLifecycle final : public Canon::Operations::ICanonSdkLifecycleOperation {
  public:
    TerminateWatchingLifecycle(std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> inner,
                               Lumiq::Testing::SimulatorControl& simulator)
        : inner_(std::move(inner)), simulator_(simulator) {}
    CanonOperationResult<> EdsInitializeSdkAsync(const CancellationToken& token) override {
        return inner_->EdsInitializeSdkAsync(token);
    }
    CanonOperationResult<> EdsTerminateSdkAsync(const CancellationToken& token) override {
        // The count has to be taken before the call is passed on, since afterwards it would no
        // longer show what the sequence had left unreleased.
        liveAtTerminate.store(simulator_.LiveObjectCount());
        return inner_->EdsTerminateSdkAsync(token);
    }
    CanonOperationResult<std::uint32_t> ReleaseResourceAsync(EDSDKLib::EdsRef reference,
                                                             std::string_view name,
                                                             const CancellationToken& token,
                                                             bool zeroRequired) override {
        return inner_->ReleaseResourceAsync(reference, name, token, zeroRequired);
    }
    CanonOperationResult<std::uint32_t> DiscardObjectEventRefAsync(EDSDKLib::EdsRef reference,
                                                                   std::uint32_t code,
                                                                   const CancellationToken& token) override {
        return inner_->DiscardObjectEventRefAsync(reference, code, token);
    }
    // Starts at -1 so that a terminate that never came through this object cannot pass for one
    // that found 0 live objects. It is atomic because the terminate can be requested from a thread
    // other than the one that reads the count.
    std::atomic<std::int32_t> liveAtTerminate{-1};

  private:
    const std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> inner_;
    // Held by reference, so the simulator must outlive this object. In the rig below it belongs to
    // a member that is declared earlier and so destroyed later.
    Lumiq::Testing::SimulatorControl& simulator_;
};

// Records the release of the main loop; passes it on to the harness's loop only when asked to.
class RecordingMainLoop final : public Infrastructure::MainLoop::IMainLoop {
  public:
    explicit RecordingMainLoop(std::shared_ptr<Infrastructure::MainLoop::IMainLoop> real)
        : real_(std::move(real)) {}
    // Does nothing, as the harness runs the real loop itself and the tests need just the stop
    // request from this object.
    void RunMainLoop() override {}
    void RequestStop() override {
        // Counted whether or not the request is passed on, so a test can check for exactly one
        // release while the real loop keeps running.
        ++stopRequests;
        if (forward) {
            real_->RequestStop();
        }
    }
    std::atomic<int> stopRequests{0};
    // Off by default, which leaves the harness's loop alive after a host stop. The test with the
    // hanging terminate needs that, because it queues more work afterwards. It is a plain bool, so
    // set it before the stop begins.
    bool forward = false;

  private:
    const std::shared_ptr<Infrastructure::MainLoop::IMainLoop> real_;
};

// The download road over the simulator with the shutdown sequence and service on top. The sequence has
// short limits; the service's limit is the setting.
class ShutdownSimRig {
  public:
    // The first limit is for cancelling downloads and the second for draining events, which the
    // log shows as "1s" and "0.3s" for the defaults. limitSeconds is separate: it goes into the
    // configuration and bounds the whole run as the service sees it.
    explicit ShutdownSimRig(CanonSdkShutdownLimits limits = {1000ms, 300ms, 100ms},
                            std::int32_t limitSeconds = 10) {
        configuration->SetSdkShutdownTimeoutSeconds(limitSeconds);
        lifecycle =
            std::make_shared<TerminateWatchingLifecycle>(rig.harness.lifecycle, rig.harness.simulator);
        // The sequence gets the watching wrapper instead of the harness's own lifecycle operation;
        // otherwise liveAtTerminate would stay at -1. The remaining parts are the harness's real
        // ones, so the steps act on the same store and run state that the tests inspect.
        sequence = std::make_shared<CanonSdkShutdownSequence>(lifecycle, rig.harness.store,
                                                              rig.harness.runState, rig.waiter, rig.monitor,
                                                              rig.harness.log.Factory(), limits);
        mainLoop = std::make_shared<RecordingMainLoop>(rig.harness.mainLoop);
        service = std::make_shared<CanonSdkShutdownService>(sequence, mainLoop, configuration,
                                                            rig.harness.log.Factory());
    }

    // Two cameras open, each with its volumes listed; the store marked initialised as the start command does.
    void StartWithCameras(const std::string& faults = "[]") {
        // The faults are a JSON array of rules, each naming an SDK function with a delay or an
        // error. The default "[]" leaves the simulator's behaviour alone.
        rig.Start(faults, 2);
        // Without this mark the sequence takes the SDK as not initialised and skips all its steps,
        // as the test with the SDK never started shows.
        rig.harness.store->SetSdkInitialized(true);
        Canon::Operations::Impl::CanonVolumeOperation volumes(rig.harness.queue, rig.harness.services,
                                                              rig.harness.log.Factory());
        for (std::size_t i = 0; i < 2; ++i) {
            // A file that does reach the disk lands in the rig's folder.
            rig.Camera(i)->UpdateNextImage([&](Canon::State::CameraListItem::NextImageSettings& next) {
                next.NextImageState = LumiqServerApi::Abstraction::Enum::NextImageStateType::WaitForDownload;
                next.NextImageFile = "take";
                next.NextImagePath = (rig.folder.Path() / "take").string();
                next.ExpectedFileCount = 5;
            });
            ASSERT_TRUE(volumes.ListVolumesAsync(rig.Camera(i), rig.harness.Bound()).IsSuccess());
            // Cameras with listed volumes give the release step real work. A count of 0 live
            // objects at the terminate would prove little if nothing had been opened.
            ASSERT_FALSE(rig.Camera(i)->Volumes().empty());
        }
    }

    // The tests read logs and state straight after this call, so they rely on it coming back only
    // when the run has ended, failed or hit its limit.
    void StopHost() { service->StopAsync(rig.harness.Bound()); }

    std::vector<std::string> Messages(const char* sourceContext) {
        std::vector<std::string> messages;
        for (const auto& event : rig.harness.log.Sink().Events()) {
            if (event.SourceContext() == sourceContext) {
                messages.push_back(event.RenderMessage({.literalStrings = true, .json = true}));
            }
        }
        return messages;
    }
    // Used for lines that end in an elapsed time or an error text, which cannot be compared in
    // full. rfind with position 0 looks for a match at the very start and nowhere else.
    bool HasMessageStartingWith(const char* sourceContext, const std::string& prefix) {
        const auto messages = Messages(sourceContext);
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    }
    // Reads the simulator's call file afresh each time, so two calls can give different lengths
    // while the SDK is still in use. Take one copy when several checks must agree.
    std::vector<std::string> Calls() const {
        return Lumiq::Testing::SimCallLogFile(rig.folder.Path() / "calls.jsonl").Calls();
    }
    std::size_t Count(const std::string& fn) const {
        const auto calls = Calls();
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), fn));
    }

    // What every ordered stop must leave: nothing alive when the terminate was asked for, no SDK call after
    // it, no contract violation.
    void ExpectACleanTerminate(std::uint32_t violationsBefore) {
        // Must be exactly 0: a positive number means objects were still held, and -1 means the
        // terminate did not come through the watching wrapper.
        EXPECT_EQ(lifecycle->liveAtTerminate.load(), 0);
        const auto calls = Calls();
        const auto terminate = std::find(calls.begin(), calls.end(), "EdsTerminateSDK");
        ASSERT_NE(terminate, calls.end());
        // The terminate has to be the last entry in the file. gtest evaluates the streamed text
        // just when the check fails, and then a next entry exists, so the end of the list is not
        // dereferenced.
        EXPECT_EQ(std::next(terminate), calls.end())
            << "first call after the terminate: " << *std::next(terminate);
        // Compared with a count taken before the cameras were started, so the check concerns
        // violations added during this test and does not need the counter to begin at 0.
        EXPECT_EQ(rig.harness.simulator.ViolationCount(), violationsBefore)
            << rig.harness.simulator.LastViolation();
    }

    DownloadSimRig rig;
    std::shared_ptr<Configuration::LumiqServerConfiguration> configuration =
        std::make_shared<Configuration::LumiqServerConfiguration>();
    std::shared_ptr<TerminateWatchingLifecycle> lifecycle;
    std::shared_ptr<CanonSdkShutdownSequence> sequence;
    std::shared_ptr<RecordingMainLoop> mainLoop;
    std::shared_ptr<CanonSdkShutdownService> service;
};

// Builds one control line for the simulator, for example with "bytes": 1000 and "name":
// "IMG_0400.JPG", and with camera index 0 in every case. The name is inserted as it is, without
// escaping, so it must not contain quotes or backslashes.
std::string FileEvent(std::uint64_t bytes, const std::string& name) {
    return R"({"action": "object_event", "camera": 0, "event": "0x208", "ref": "file", "bytes": )" +
           std::to_string(bytes) + R"(, "name": ")" + name + R"("})";
}

TEST(CanonSdkShutdownSimTest, HostStopRunsEveryStepInOrderAndReleasesTheMainLoop) {
    ShutdownSimRig s;
    const std::uint32_t violations = s.rig.harness.simulator.ViolationCount();
    s.StartWithCameras();
    // Passes the release on to the real loop, so the test can wait for the loop's own "Main loop
    // stopped." line.
    s.mainLoop->forward = true;

    s.StopHost();

    const std::vector<std::string> sequence = s.Messages(kSequence);
    // Six lines with fixed text plus a last one with the elapsed time. The size is checked first
    // because the code below takes the end of the list apart.
    ASSERT_EQ(sequence.size(), 7U);
    EXPECT_EQ(std::vector<std::string>(sequence.begin(), sequence.end() - 1),
              (std::vector<std::string>{"EDSDK shutdown sequence (HostShutdown) starting.",
                                        "EDSDK shutdown: cancelling downloads (timeout 1s)...",
                                        "EDSDK shutdown: draining events (timeout 0.3s)...",
                                        "EDSDK shutdown: releasing camera references...",
                                        "EDSDK shutdown: calling EdsTerminateSDK...",
                                        "EDSDK shutdown: clearing state store..."}));
    EXPECT_EQ(sequence.back().rfind("EDSDK shutdown sequence (HostShutdown) completed in ", 0), 0U)
        << sequence.back();
    const std::vector<std::string> service = s.Messages(kService);
    ASSERT_EQ(service.size(), 3U);
    EXPECT_EQ(service[0], "Stopping: running EDSDK shutdown before releasing the main loop.");
    EXPECT_EQ(service[1], "Running EDSDK shutdown sequence (timeout 10s)...");
    EXPECT_EQ(service[2].rfind("EDSDK shutdown completed after ", 0), 0U) << service[2];
    EXPECT_EQ(s.rig.harness.store->GetCameraList(), nullptr);
    EXPECT_FALSE(s.rig.harness.store->IsSdkInitialized());
    EXPECT_FALSE(s.rig.harness.runState->IsSdkRunning());
    // Polled rather than checked once, since requesting the stop and the loop actually ending are
    // separate events.
    EXPECT_TRUE(WaitUntil([&] { return s.rig.harness.log.CountOf("Main loop stopped.") == 1; }));
    s.ExpectACleanTerminate(violations);
}

TEST(CanonSdkShutdownSimTest, DownloadsOutlastingTheirLimitStillLetDrainAndReleaseRunBeforeTheTerminate) {
    // Cancelling gets 100 ms, while the faults below make a download call take 300 ms and its
    // cancel 400 ms, so the first step must run out of time. The drain's 1500 ms is longer than
    // both delays together (700 ms), which leaves room for the transfer to end before the release.
    ShutdownSimRig s({100ms, 1500ms, 100ms});
    const std::uint32_t violations = s.rig.harness.simulator.ViolationCount();
    s.StartWithCameras(
        R"([{"fn": "EdsDownload", "delay_ms": 300}, {"fn": "EdsDownloadCancel", "delay_ms": 400}])");
    // 3 * 5242880 is 15728640 bytes. The event is sent before the stop, so the transfer begins
    // normally and is caught half-way.
    s.rig.Control(FileEvent(3 * 5242880, "IMG_0300.JPG"));
    // The stop comes while the transfer is under way; its chunk and its cancel each outlast the limit.
    ASSERT_TRUE(WaitUntil([&] { return s.Count("EdsDownload") >= 1; }));

    s.StopHost();

    // Running out of time in the first step is not swallowed: the later steps run, and then the
    // error reaches the service, which logs it and still releases the main loop. That is why
    // "threw after" is expected together with a cleared store and one stop request.
    EXPECT_EQ(s.rig.harness.log.CountOf("EDSDK shutdown sequence failed. Continuing with process shutdown."),
              1U);
    EXPECT_TRUE(s.HasMessageStartingWith(kService, "EDSDK shutdown threw after "));
    const auto sequence = s.Messages(kSequence);
    EXPECT_NE(std::find(sequence.begin(), sequence.end(), "EDSDK shutdown: releasing camera references..."),
              sequence.end());
    EXPECT_FALSE(s.HasMessageStartingWith(kSequence, "EDSDK shutdown sequence (HostShutdown) completed"));
    EXPECT_EQ(s.rig.harness.store->GetCameraList(), nullptr);
    EXPECT_EQ(s.mainLoop->stopRequests.load(), 1);
    s.ExpectACleanTerminate(violations);
}

TEST(CanonSdkShutdownSimTest, AFileAnnouncedDuringTheDrainNeverStartsATransfer) {
    // The drain limit is raised to 3000 ms to leave time for a file event to arrive while the
    // drain is going on.
    ShutdownSimRig s({1000ms, 3000ms, 500ms});
    const std::uint32_t violations = s.rig.harness.simulator.ViolationCount();
    s.StartWithCameras();
    // The stop blocks its caller, so it runs on its own thread while the test watches the log and
    // sends the event in the middle of the run.
    std::thread host([&] { s.StopHost(); });
    ASSERT_TRUE(WaitUntil([&] {
        const auto messages = s.Messages(kSequence);
        return std::find(messages.begin(), messages.end(),
                         "EDSDK shutdown: draining events (timeout 3s)...") != messages.end();
    }));
    // Sent once the drain line has been seen, so downloads have already been through their cancel
    // step. The file must not reach EdsDownload, and the run must still complete normally.
    s.rig.Control(FileEvent(1000, "IMG_0400.JPG"));
    host.join();

    EXPECT_EQ(s.Count("EdsDownload"), 0U);
    EXPECT_TRUE(s.HasMessageStartingWith(kService, "EDSDK shutdown completed after "));
    s.ExpectACleanTerminate(violations);
}

// Once a shutdown run has begun, SDK work from any other thread (a request, the keep-alive) is refused
// without an SDK call. A stop command's run lifts the refusal when it ends, as the SDK may be started
// again; the host's keeps it to the end of the process.
struct LatchRow {
    const char* name;
    CanonSdkShutdownTrigger trigger;
    bool refusingAfterTheRun;
};

class ShutdownLatchSimTest : public testing::TestWithParam<LatchRow> {};

TEST_P(ShutdownLatchSimTest, WorkFromAnotherThreadIsRefusedOnceTheRunBegan) {
    ShutdownSimRig s({1000ms, 3000ms, 500ms});
    const std::uint32_t violations = s.rig.harness.simulator.ViolationCount();
    s.StartWithCameras();
    // Taken after the start, which may list cameras itself. An unchanged number later shows that
    // the refused rescan did not reach the SDK.
    const std::size_t listsBefore = s.Count("EdsGetCameraList");
    // Calls the sequence directly rather than the service, because the trigger is what this test
    // varies. The run's thread is the one allowed to use the SDK, and the test's own thread plays
    // the outsider.
    std::thread run([&] { s.sequence->TerminateAsync(GetParam().trigger, s.rig.harness.Bound()); });
    ASSERT_TRUE(WaitUntil([&] {
        const auto messages = s.Messages(kSequence);
        return std::find(messages.begin(), messages.end(),
                         "EDSDK shutdown: draining events (timeout 3s)...") != messages.end();
    }));

    // Made while the run is still draining. A rescan after the join would prove nothing about the
    // time during the run, and after a stop command the refusal has been lifted by then.
    const auto refused = s.rig.harness.rescan->RescanAsync(s.rig.harness.Bound());
    run.join();

    EXPECT_TRUE(refused.IsFailure());
    EXPECT_NE(refused.Message().find("EDSDK is shutting down: "), std::string::npos) << refused.Message();
    EXPECT_EQ(s.Count("EdsGetCameraList"), listsBefore);
    // Read after the join, so it shows the state left behind: false after StopCommand, true after
    // HostShutdown.
    EXPECT_EQ(s.rig.harness.runState->IsShuttingDown(), GetParam().refusingAfterTheRun);
    s.ExpectACleanTerminate(violations);
}

INSTANTIATE_TEST_SUITE_P(Triggers, ShutdownLatchSimTest,
                         testing::Values(LatchRow{"StopCommand", CanonSdkShutdownTrigger::StopCommand, false},
                                         LatchRow{"HostShutdown", CanonSdkShutdownTrigger::HostShutdown,
                                                  true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanonSdkShutdownSimTest, AStopCommandThenTheHostStopTerminatesOnceAndTheHostSkips) {
    ShutdownSimRig s;
    const std::uint32_t violations = s.rig.harness.simulator.ViolationCount();
    s.StartWithCameras();

    const CanonOperationResult<> result =
        s.sequence->TerminateAsync(CanonSdkShutdownTrigger::StopCommand, s.rig.harness.Bound());
    EXPECT_TRUE(result.IsSuccess()) << result.Message();
    EXPECT_TRUE(s.HasMessageStartingWith(kSequence, "EDSDK shutdown sequence (StopCommand) completed in "));
    s.StopHost();

    // The first run cleared the initialised mark in the store, so the host's run ends with a skip
    // as its last line. The service still reports that as completed, not as a failure.
    EXPECT_EQ(s.Messages(kSequence).back(),
              "EDSDK shutdown sequence (HostShutdown) skipped: SDK is not initialized.");
    EXPECT_TRUE(s.HasMessageStartingWith(kService, "EDSDK shutdown completed after "));
    EXPECT_EQ(s.Count("EdsTerminateSDK"), 1U);
    s.ExpectACleanTerminate(violations);
}

TEST(CanonSdkShutdownSimTest, AStopCommandAndTheHostStopAtOnceTerminateOnce) {
    ShutdownSimRig s;
    const std::uint32_t violations = s.rig.harness.simulator.ViolationCount();
    s.StartWithCameras();

    // Filled on the other thread and read after the join, which makes the value visible here. The
    // optional also lets the result start out empty and shows whether the call came back at all.
    std::optional<CanonOperationResult<>> commandResult;
    std::thread command([&] {
        commandResult =
            s.sequence->TerminateAsync(CanonSdkShutdownTrigger::StopCommand, s.rig.harness.Bound());
    });
    // Either side may get there first and the test does not fix the order. What must hold both
    // ways is one terminate, a successful command and a service that reports completion.
    s.StopHost();
    command.join();

    ASSERT_TRUE(commandResult.has_value());
    EXPECT_TRUE(commandResult->IsSuccess()) << commandResult->Message();
    EXPECT_EQ(s.Count("EdsTerminateSDK"), 1U);
    EXPECT_EQ(s.rig.harness.log.CountOf("EDSDK shutdown: calling EdsTerminateSDK..."), 1U);
    EXPECT_TRUE(s.HasMessageStartingWith(kService, "EDSDK shutdown completed after "));
    s.ExpectACleanTerminate(violations);
}

class DisabledShutdownSimTest : public testing::TestWithParam<std::int32_t> {};

TEST_P(DisabledShutdownSimTest, NoSdkCallAndTheMainLoopIsReleased) {
    // The parameter is the service's limit in seconds, and the sequence's own limits keep their
    // usual values. They play no part, since the sequence is expected not to log even a start.
    ShutdownSimRig s({1000ms, 300ms, 100ms}, GetParam());
    s.StartWithCameras();
    const std::size_t callsBefore = s.Calls().size();

    s.StopHost();

    const auto service = s.Messages(kService);
    ASSERT_EQ(service.size(), 3U);
    EXPECT_EQ(service[0], "Stopping: running EDSDK shutdown before releasing the main loop.");
    // The same text, ending in "=0", is expected for both parameters, so a setting of -5 has to be
    // reported as 0 too.
    EXPECT_EQ(service[1], "EDSDK shutdown sequence is disabled (SdkShutdownTimeoutSeconds=0).");
    EXPECT_EQ(service[2].rfind("EDSDK shutdown skipped (disabled) after ", 0), 0U) << service[2];
    EXPECT_TRUE(s.Messages(kSequence).empty());
    // The disabled sequence calls nothing: no close, no terminate. (The main loop's own event pump may
    // still log a call of its own after the start, so the log is not required to stand still.)
    const auto calls = s.Calls();
    // Starts at the number of calls noted before the stop, so calls made while starting up are
    // left out. Any later call other than EdsGetEvent fails the test; the two checks before that
    // one name the most telling wrong calls.
    for (std::size_t index = callsBefore; index < calls.size(); ++index) {
        EXPECT_NE(calls[index], "EdsTerminateSDK");
        EXPECT_NE(calls[index], "EdsCloseSession");
        EXPECT_EQ(calls[index], "EdsGetEvent") << "call " << index << " after the start: " << calls[index];
    }
    // Skipping the SDK shutdown must not skip the release, or the process would keep waiting on
    // its main loop.
    EXPECT_EQ(s.mainLoop->stopRequests.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Limits, DisabledShutdownSimTest, testing::Values(0, -5),
                         [](const testing::TestParamInfo<std::int32_t>& info) {
                             // gtest allows just letters, digits and underscores in these names,
                             // so "-5" has to be spelled out.
                             return info.param == 0 ? std::string("Zero") : std::string("MinusFive");
                         });

TEST(CanonSdkShutdownSimTest, AnSdkNeverStartedIsSkippedAndCompletes) {
    ShutdownSimRig s;

    // StartWithCameras is left out on purpose: the store was never marked initialised, so the skip
    // line is the sequence's entire log. The service counts that as completed and still releases
    // the main loop once.
    s.StopHost();

    EXPECT_EQ(
        s.Messages(kSequence),
        std::vector<std::string>{"EDSDK shutdown sequence (HostShutdown) skipped: SDK is not initialized."});
    EXPECT_TRUE(s.HasMessageStartingWith(kService, "EDSDK shutdown completed after "));
    EXPECT_EQ(s.mainLoop->stopRequests.load(), 1);
}

TEST(CanonSdkShutdownSimTest, ATerminateHangingPastTheLimitTimesOutAndALaterRunOnlyClearsTheStore) {
    // The service may wait 1 second, but the terminate alone takes 1800 ms, so the limit is passed
    // whatever the earlier steps need.
    ShutdownSimRig s({1000ms, 300ms, 100ms}, 1);
    s.StartWithCameras(R"([{"fn": "EdsTerminateSDK", "delay_ms": 1800}])");

    s.StopHost();

    EXPECT_TRUE(s.HasMessageStartingWith(kService, "EDSDK shutdown timed out after "));
    EXPECT_EQ(s.rig.harness.log.CountOf("EDSDK shutdown sequence failed. Continuing with process shutdown."),
              1U);
    // Expected to be false already, although the terminate needs 800 ms more than the service
    // waited. The run state does not depend on the terminate coming back.
    EXPECT_FALSE(s.rig.harness.runState->IsSdkRunning());
    EXPECT_EQ(s.mainLoop->stopRequests.load(), 1);
    // The terminate still ends on the main thread; a later run finds the SDK stopped with the store still
    // initialised: it clears the store without an SDK call and skips.
    ASSERT_TRUE(WaitUntil([&] { return s.Count("EdsTerminateSDK") == 1; }));
    {
        // The host's run keeps refusing other work: the queue's turn is taken as the shutdown's own.
        const Canon::CanonSdkWorkScope asShutdown(Canon::CanonSdkWorkScope::Kind::Shutdown);
        // Queued work has to run once more before the calls are counted, which shows that the
        // queue is free again after the slow terminate. The scope is closed at the end of this
        // block, before the next run starts.
        ASSERT_TRUE(s.rig.harness.RunQueued([] { return true; }));
    }
    const std::size_t callsBefore = s.Calls().size();
    const CanonOperationResult<> again =
        s.sequence->TerminateAsync(CanonSdkShutdownTrigger::StopCommand, s.rig.harness.Bound());
    // Nothing was left to shut down, and that counts as success; the message tells it apart from a
    // run that did the work.
    EXPECT_TRUE(again.IsSuccess());
    EXPECT_EQ(again.Message(), "EDSDK is not initialized.");
    EXPECT_EQ(s.Messages(kSequence).back(),
              "EDSDK shutdown sequence (StopCommand) skipped: SDK is not initialized.");
    EXPECT_EQ(s.rig.harness.store->GetCameraList(), nullptr);
    EXPECT_FALSE(s.rig.harness.store->IsSdkInitialized());
    // The count must not move at all, so clearing the leftover store may not release cameras
    // through an SDK that has already been terminated.
    EXPECT_EQ(s.Calls().size(), callsBefore);
}

TEST(CanonSdkShutdownSimTest, AFailingTerminateIsReportedAndTheStoreStillCleared) {
    ShutdownSimRig s;
    // The terminate answers with an error code instead of hanging or throwing, so the failure
    // travels as a result. The service then logs "failed after" rather than "threw after" or
    // "timed out after".
    s.StartWithCameras(R"([{"fn": "EdsTerminateSDK", "error": "EDS_ERR_INTERNAL_ERROR"}])");

    s.StopHost();

    EXPECT_TRUE(s.HasMessageStartingWith(kSequence, "EDSDK shutdown sequence (HostShutdown) failed after "));
    EXPECT_TRUE(s.HasMessageStartingWith(kService, "EDSDK shutdown sequence reported a failure: "));
    EXPECT_TRUE(s.HasMessageStartingWith(kService, "EDSDK shutdown failed after "));
    // The store is cleared in spite of the error. Keeping the camera list would leave entries that
    // belong to an SDK that is no longer usable.
    EXPECT_EQ(s.rig.harness.store->GetCameraList(), nullptr);
    EXPECT_FALSE(s.rig.harness.store->IsSdkInitialized());
}

TEST(CanonSdkShutdownSimTest, WithTheExecutorEndedTheTerminateStillRunsAndTheReleaseErrorIsRaised) {
    ShutdownSimRig s;
    s.StartWithCameras();
    // Stopping the executor first takes away what queued SDK work runs on, so the release step
    // cannot succeed in the ordinary way.
    s.rig.harness.executor->StopAsync(s.rig.harness.Bound());

    s.StopHost();

    // The terminate must not depend on the executor. The release error is held back until the
    // terminate has run and the store is cleared, and then reaches the service as an exception,
    // hence "threw after".
    EXPECT_EQ(s.Count("EdsTerminateSDK"), 1U);
    EXPECT_FALSE(s.rig.harness.runState->IsSdkRunning());
    EXPECT_TRUE(s.HasMessageStartingWith(kService, "EDSDK shutdown threw after "));
    EXPECT_EQ(s.rig.harness.log.CountOf("EDSDK shutdown sequence failed. Continuing with process shutdown."),
              1U);
    EXPECT_EQ(s.rig.harness.store->GetCameraList(), nullptr);
    // Even on this path the main loop is released exactly once, so a failed shutdown cannot keep
    // the process from ending.
    EXPECT_EQ(s.mainLoop->stopRequests.load(), 1);
}

}  // namespace
}  // namespace Lumiqhost::Canon
