/*
 * Runs movie start and stop against a simulated camera with an open session, and checks the SDK
 * commands and property writes, the result and the logged lines. Every test first calls Open with
 * the camera's movie mode, its servo setting and optional faults; this builds the rig, opens the
 * session and creates the operation. Starting may switch movie mode on and servo off before
 * recording begins, while stopping goes through ordered steps and reports the last one that
 * succeeded. The final group clears the camera between two queued steps to see what the later ones
 * pass to the SDK.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "camera/Canon/Operations/Impl/CanonMovieOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/SessionSimRig.hpp"
#include "camera/testing/StepHookQueue.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using Canon::Operations::Impl::CanonMovieOperation;
using Canon::Operations::Results::MovieOffStep;
using Canon::State::CameraListItemExtensions;
using Canon::Testing::SessionSimRig;
using Canon::Testing::StepHookQueue;
using namespace std::chrono_literals;

// movie_ uses the queue and session that rig_ holds, so it is declared after rig_ and therefore
// destroyed before it.
class MovieSimTest : public testing::Test {
  protected:
    // Builds the scenario from JSON fragments: the first property is the movie mode and the second
    // the servo setting, where 1 means on. The faults string must be a complete JSON array, which
    // is why its default is "[]".
    void Open(std::uint32_t fixedMovie, std::uint32_t servo, const std::string& faults = "[]") {
        rig_ = std::make_unique<SessionSimRig>(
            R"("movie": {"select_off_busy_ms": 20}, "properties": {"0x01000422": {"value": )" +
                std::to_string(fixedMovie) + R"(}, "0x0100043E": {"value": )" + std::to_string(servo) + "}}",
            faults);
        // The session has to be open before the operation is built. If this fails, the ASSERT
        // returns from the helper alone and movie_ stays null, so the calling test would go on
        // with a null pointer.
        const auto opened = rig_->Open();
        ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
        id_ = CameraListItemExtensions::GetId(*rig_->Camera());
        movie_ = std::make_unique<CanonMovieOperation>(rig_->harness->queue, rig_->harness->session,
                                                       rig_->harness->log.Factory(), 1ms);
    }
    // Counts attempts rather than successes, since a write that is answered with a fault is in the
    // call history too.
    std::size_t Writes(std::uint32_t property) const {
        return rig_->CallsWith("EdsSetPropertyData", "prop", property).size();
    }
    std::size_t Commands(std::uint32_t command) const {
        return rig_->CallsWith("EdsSendCommand", "command", command).size();
    }

    std::unique_ptr<SessionSimRig> rig_;
    std::unique_ptr<CanonMovieOperation> movie_;
    std::string id_;
};

// Movie mode already reads 1 and servo 0, so neither is touched, and the single write of 4 to the
// record property starts the recording.
TEST_F(MovieSimTest, StartInMovieModeWithServoOffOnlyStartsRecording) {
    Open(1, 0);
    const auto started = movie_->MovieOnAsync(rig_->Camera(), rig_->harness->Bound());
    ASSERT_TRUE(started.IsSuccess()) << started.Message();
    EXPECT_EQ(Commands(kEdsCameraCommand_MovieSelectSwON), 0U);
    EXPECT_EQ(Writes(kEdsPropID_MovieServoAf), 0U);
    const auto record = rig_->CallsWith("EdsSetPropertyData", "prop", kEdsPropID_Record);
    ASSERT_EQ(record.size(), 1U);
    EXPECT_EQ(SessionSimRig::Arg(record[0], "value"), 4U);
    // The trace must still show both reads, which proves that the settings were checked and not
    // just assumed.
    EXPECT_NE(started.Message().find("EdsGetPropertyData(kEdsPropID_FixedMovie) for camera " + id_ +
                                     " Value: 1 OK"),
              std::string::npos);
    EXPECT_NE(started.Message().find("EdsGetPropertyData(kEdsPropID_MovieServoAf) for camera " + id_ +
                                     " Value: 0 (Disabled) OK"),
              std::string::npos);
    EXPECT_EQ(rig_->Logged("Movie recording started for camera " + id_), 1U);
    // Stopping from a real recording is covered here, as the stop tests below begin without one.
    EXPECT_TRUE(movie_->MovieOffAsync(rig_->Camera(), rig_->harness->Bound()).IsSuccess());
}

// The opposite starting state: mode 0 needs one switch-on command and servo 1 needs one write of
// 0, after which recording starts with the same value 4.
TEST_F(MovieSimTest, StartOutsideMovieModeSwitchesItOnAndServoOff) {
    Open(0, 1);
    const auto started = movie_->MovieOnAsync(rig_->Camera(), rig_->harness->Bound());
    ASSERT_TRUE(started.IsSuccess()) << started.Message();
    EXPECT_EQ(Commands(kEdsCameraCommand_MovieSelectSwON), 1U);
    const auto servo = rig_->CallsWith("EdsSetPropertyData", "prop", kEdsPropID_MovieServoAf);
    ASSERT_EQ(servo.size(), 1U);
    EXPECT_EQ(SessionSimRig::Arg(servo[0], "value"), 0U);
    EXPECT_NE(started.Message().find(" Value: 1 (Enabled) OK"), std::string::npos) << started.Message();
    EXPECT_EQ(
        SessionSimRig::Arg(rig_->CallsWith("EdsSetPropertyData", "prop", kEdsPropID_Record).at(0), "value"),
        4U);
    EXPECT_TRUE(movie_->MovieOffAsync(rig_->Camera(), rig_->harness->Bound()).IsSuccess());
}

// The fault has no count, so a retry would meet it again and show up as a second write. One write
// means the busy error is returned to the caller at once, unlike the switch-off command, which is
// tried up to 100 times.
TEST_F(MovieSimTest, BusyRecordStartIsNotRetried) {
    Open(
        1, 0,
        R"([{"fn": "EdsSetPropertyData", "args": {"prop": "0x510", "value": 4}, "error": "EDS_ERR_DEVICE_BUSY"}])");
    const auto started = movie_->MovieOnAsync(rig_->Camera(), rig_->harness->Bound());
    EXPECT_FALSE(started.IsSuccess());
    EXPECT_EQ(started.EdsError(), EDS_ERR_DEVICE_BUSY);
    EXPECT_NE(started.Message().find("EdsSetPropertyData(kEdsPropID_Record, 4) for camera " + id_ +
                                     " DeviceBusy Error: EDS_ERR_DEVICE_BUSY"),
              std::string::npos)
        << started.Message();
    EXPECT_EQ(Writes(kEdsPropID_Record), 1U);
    EXPECT_EQ(rig_->Logged("Device busy when starting recording for camera " + id_ +
                           ". Error: EDS_ERR_DEVICE_BUSY"),
              1U);
}

// With movie mode already off, the switch-off command is skipped but the steps after it still run.
// SetCapacity as the last successful step shows that the whole sequence was completed.
TEST_F(MovieSimTest, StopOutsideMovieModeStillRestoresSaveTargetAndCapacity) {
    Open(0, 0);
    const auto stopped = movie_->MovieOffAsync(rig_->Camera(), rig_->harness->Bound());
    EXPECT_TRUE(stopped.IsSuccess()) << stopped.Message();
    EXPECT_EQ(stopped.LastSuccessfulStep(), MovieOffStep::SetCapacity);
    EXPECT_EQ(rig_->Logged("Movie mode is already disabled for camera " + id_), 1U);
    EXPECT_EQ(Commands(kEdsCameraCommand_MovieSelectSwOFF), 0U);
    EXPECT_EQ(rig_->Logged("Movie recording stopped for camera " + id_), 1U);
}

// One way for a stop to fail, with the step it must report and the text its trace must contain.
struct StopCase {
    const char* name;
    std::string faults;
    // Also selects the error name expected in the log: a single call means the internal error,
    // more calls mean the busy error.
    std::size_t selectOffCalls;
    MovieOffStep step;
    std::string traceEnd;
    std::string error;  // the Error line, after "Failed to disable movie mode after "
};

class MovieStopSimTest : public MovieSimTest, public testing::WithParamInterface<StopCase> {};

// The reported step is the last one that succeeded, not the one that failed, so a failed
// switch-off reports GetMovieMode.
TEST_P(MovieStopSimTest, ReportsTheLastStepReached) {
    Open(1, 0, GetParam().faults);
    const auto stopped = movie_->MovieOffAsync(rig_->Camera(), rig_->harness->Bound());
    EXPECT_FALSE(stopped.IsSuccess());
    EXPECT_EQ(stopped.LastSuccessfulStep(), GetParam().step);
    EXPECT_EQ(Commands(kEdsCameraCommand_MovieSelectSwOFF), GetParam().selectOffCalls);
    EXPECT_NE(stopped.Message().find(GetParam().traceEnd), std::string::npos) << stopped.Message();
    // An empty error text skips the log check, for a case where movie mode was switched off and a
    // later step failed.
    if (!GetParam().error.empty()) {
        EXPECT_EQ(
            rig_->Logged("Failed to disable movie mode after " + GetParam().error + " for camera " + id_ +
                         ". Error: " +
                         (GetParam().selectOffCalls == 1 ? "EDS_ERR_INTERNAL_ERROR" : "EDS_ERR_DEVICE_BUSY")),
            1U);
    }
}

// Busy answers use up all tries, numbered 0 to 99, and log "100 attempts". Another error ends the
// loop on the first try, logged as "0 attempts". In the third case the switch-off works and only
// the second save target write of 2 is faulted, so the stop gets as far as DisableMovieMode.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovieStopSimTest,
    testing::Values(
        StopCase{
            "SwitchOffBusyEveryTry",
            R"([{"fn": "EdsSendCommand", "args": {"command": "0x108"}, "times": 100, "error": "EDS_ERR_DEVICE_BUSY"}])",
            100, MovieOffStep::GetMovieMode, "tryCount:99/100", "100 attempts"},
        StopCase{
            "SwitchOffFailsAtOnce",
            R"([{"fn": "EdsSendCommand", "args": {"command": "0x108"}, "error": "EDS_ERR_INTERNAL_ERROR"}])",
            1, MovieOffStep::GetMovieMode, "tryCount:0/100", "0 attempts"},
        StopCase{
            "SaveTargetFails",
            R"([{"fn": "EdsSetPropertyData", "args": {"prop": "0xB", "value": 2}, "calls": [2], "error": "EDS_ERR_INTERNAL_ERROR"}])",
            1, MovieOffStep::DisableMovieMode, "SaveTo", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A clear (an unplug or a shutdown) that runs between two steps of a movie start or stop: the later
// steps find the camera's reference given back and hand the SDK none, never the released one.
struct ClearedMidMovieCase {
    const char* name;
    std::uint32_t fixedMovie;
    std::uint32_t servo;
    std::string faults;
    bool start;
    int step;  // of the operation's queued steps, the one before which the clear runs
    // The command whose last call is inspected for the reference it was given.
    std::uint32_t command;
};

class ClearedMidMovieSimTest : public MovieSimTest,
                               public testing::WithParamInterface<ClearedMidMovieCase> {};

// The camera reference must be read inside the step that uses it. If it were read once at the
// start, the command after the clear would carry a released reference, which the simulator would
// count as a violation.
TEST_P(ClearedMidMovieSimTest, LaterStepsReadTheReferenceWhenTheyRun) {
    const ClearedMidMovieCase& c = GetParam();
    Open(c.fixedMovie, c.servo, c.faults);
    // Taken after the session is open, so that only violations from the movie call and the clear
    // count.
    const std::uint32_t violationsBefore = rig_->harness->simulator.ViolationCount();
    const auto camera = rig_->Camera();
    // Wraps the real queue and runs the clear just before the chosen step of the named operation.
    // The hook captures locals by reference, which works because the movie call finishes within
    // this scope.
    auto queue =
        std::make_shared<StepHookQueue>(rig_->harness->queue, c.start ? "MovieOnAsync" : "MovieOffAsync",
                                        c.step, [&] { camera->ClearAsync(rig_->harness->Bound()); });
    // A separate operation is needed here because movie_ was built on the plain queue and would
    // bypass the hook.
    CanonMovieOperation movie(queue, rig_->harness->session, rig_->harness->log.Factory(), 1ms);

    const bool succeeded = c.start ? movie.MovieOnAsync(camera, rig_->harness->Bound()).IsSuccess()
                                   : movie.MovieOffAsync(camera, rig_->harness->Bound()).IsSuccess();

    // Guards against a step number that no longer matches: without the hook there would be no
    // clear, and the checks below would prove nothing.
    ASSERT_TRUE(queue->HookRan());
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(rig_->harness->simulator.ViolationCount(), violationsBefore)
        << rig_->harness->simulator.LastViolation();
    const auto commands = rig_->CallsWith("EdsSendCommand", "command", c.command);
    ASSERT_FALSE(commands.empty());
    // Only the last call is checked. In the retry case the earlier tries ran before the clear and
    // may carry a real reference, while the one after it must carry 0.
    EXPECT_EQ(SessionSimRig::Arg(commands.back(), "ref"), 0U) << commands.back();
}

// The first case clears between reading mode 0 and sending the switch-on command. The second uses
// two busy answers to force retries and clears before step 4, so the switch-off command is sent
// again with no reference.
INSTANTIATE_TEST_SUITE_P(
    Steps, ClearedMidMovieSimTest,
    testing::Values(
        ClearedMidMovieCase{"SwitchOnAfterTheModeRead", 0, 1, "[]", true, 2,
                            kEdsCameraCommand_MovieSelectSwON},
        ClearedMidMovieCase{
            "SwitchOffRetry", 1, 0,
            R"([{"fn": "EdsSendCommand", "args": {"command": "0x108"}, "times": 2, "error": "EDS_ERR_DEVICE_BUSY"}])",
            false, 4, kEdsCameraCommand_MovieSelectSwOFF}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
