/*
 * These simulator tests check how the shutter operation presses and releases the camera's button.
 * A press first tries the variant without autofocus, falls back to the autofocus press and then to
 * the take-picture command when the camera refuses, and sends a release after a press that was
 * accepted or answered busy. The fixture opens a camera through the session rig and builds the
 * shutter operation on the same queue, so presses, releases and session closes run in one order
 * that the call log shows. The harder cases concern a caller that gives up, a close during a
 * press, and bursts of presses against a busy camera. The recurring rule is that a button that
 * went down is released, if need be by the session close.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/Operations/Impl/CanonShutterOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/SessionSimRig.hpp"
#include "edsdk/EDSDK.h"
#include "testing/FailingThreadStarter.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using Canon::Operations::Impl::CanonShutterOperation;
using Canon::State::CameraListItemExtensions;
using Canon::Testing::SessionSimRig;
using namespace std::chrono_literals;

// The (command, parameter) pairs of the camera commands sent, in order.
std::vector<std::pair<std::uint64_t, std::uint64_t>> Commands(const SessionSimRig& rig) {
    // Rebuilt from the call log on each use, so polling it sees new commands. Arguments come back
    // as numbers: a param logged as 0x10003 compares equal to 65539.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> commands;
    for (const auto& line : rig.Calls("EdsSendCommand")) {
        commands.emplace_back(SessionSimRig::Arg(line, "command"), SessionSimRig::Arg(line, "param"));
    }
    return commands;
}

// Builds the trace text of one button command. The suffix brings its own leading space, as in "
// OK". An empty suffix gives the part common to every outcome, which suits a search.
std::string Trace(const std::string& state, const std::string& id, const std::string& suffix) {
    return "EdsSendCommand(kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_" + state +
           ") for camera " + id + suffix;
}

// Holds one opened camera per test. Each test calls Open first, directly or through
// PressHeldAndGivenUp, since the rig and the shutter operation do not exist before that.
class ShutterSimTest : public testing::Test {
  protected:
    // Returns void because ASSERT_TRUE needs that in a helper. The thread starter supplies the
    // thread that releases the button after a cancelled press, and tests pass one to make that
    // start fail.
    void Open(const std::string& model, const std::string& faults = "[]",
              Lumiq::Coord::ThreadStarter releaseThreadStarter = {}) {
        rig_ = std::make_unique<SessionSimRig>(model, faults);
        const auto opened = rig_->Open();
        ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
        id_ = CameraListItemExtensions::GetId(*rig_->Camera());
        shutter_ = std::make_unique<CanonShutterOperation>(rig_->harness->queue, rig_->harness->lifetime,
                                                           rig_->harness->log.Factory(),
                                                           std::move(releaseThreadStarter));
    }
    Canon::CanonOperationResult<bool> Press() {
        return shutter_->PressShutterWithCheckAsync(rig_->Camera(), rig_->harness->Bound());
    }
    // Opens a camera whose non-AF full press is held `holdMs` and whose drive shoots every `driveMs` while
    // the button is down, then presses with a caller that gives up after 50 ms.
    void PressHeldAndGivenUp(int holdMs, int driveMs, Lumiq::Coord::ThreadStarter releaseThreadStarter = {}) {
        // The fault matches the press by both command and param, so the release, which has the
        // same command but param 0, is not delayed.
        Open(R"("shutter": {"continuous_ms": )" + std::to_string(driveMs) + "}",
             R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"}, "delay_ms": )" +
                 std::to_string(holdMs) + "}]",
             std::move(releaseThreadStarter));
        Lumiq::Coord::CancellationTokenSource source;
        // Must stay shorter than the hold: at 50 ms against holds of 300 or 6000 ms, the caller
        // leaves while the press is still in the camera.
        source.CancelAfter(50ms);
        EXPECT_THROW(shutter_->PressShutterWithCheckAsync(rig_->Camera(), source.Token()),
                     Lumiq::Coord::OperationCanceledException);
    }
    // The object events the simulator delivered (one per file announced).
    std::size_t ObjectCallbacks() const {
        std::size_t count = 0;
        // Reads the log from the file named in the environment, which must be set. The whole file
        // is counted anew on each call, so the function can be polled.
        for (const auto& line : Lumiq::Testing::SimCallLogFile(::getenv("EDSDK_SIM_LOG")).Read()) {
            count += line.Callback == "object" ? 1 : 0;
        }
        return count;
    }

    // Declared before the shutter operation, so it is destroyed after it. The operation uses the
    // rig's queue, lifetime and log until its end.
    std::unique_ptr<SessionSimRig> rig_;
    std::unique_ptr<CanonShutterOperation> shutter_;
    std::string id_;
};

// The plain case: one press, one release, and a message that joins both traces in the order sent.
TEST_F(ShutterSimTest, AcceptedNonAfPressIsReleased) {
    Open("");
    const auto pressed = Press();
    EXPECT_TRUE(pressed.IsSuccess());
    EXPECT_EQ(pressed.Message(), Trace("Completely_NonAF", id_, " OK") + " " + Trace("OFF", id_, " OK"));
    EXPECT_EQ(Commands(*rig_),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely_NonAF},
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF}}));
}

// An invalid parameter answer means that the camera does not know this press, so the next kind is
// tried. One release is enough, because the refused press left no button down.
TEST_F(ShutterSimTest, RefusedNonAfPressFallsBackToTheAfPressWithItsTraceAsPrefix) {
    Open(R"("shutter": {"non_af_press": false})");
    const auto pressed = Press();
    EXPECT_TRUE(pressed.IsSuccess());
    EXPECT_EQ(pressed.Message(), Trace("Completely_NonAF", id_, " Error: EDS_ERR_INVALID_PARAMETER") + " " +
                                     Trace("Completely", id_, " OK") + " " + Trace("OFF", id_, " OK"));
    EXPECT_EQ(Commands(*rig_),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely_NonAF},
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely},
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF}}));
}

// With neither press accepted there is nothing to release, so the sequence ends with the
// take-picture command. The error code is 0 although the message still lists both refusals.
TEST_F(ShutterSimTest, BothPressesRefusedTakesThePictureWithoutARelease) {
    Open(R"("shutter": {"non_af_press": false, "af_press": false})");
    const auto pressed = Press();
    EXPECT_TRUE(pressed.IsSuccess());
    EXPECT_EQ(pressed.EdsError(), 0U);
    EXPECT_EQ(pressed.Message(), Trace("Completely_NonAF", id_, " Error: EDS_ERR_INVALID_PARAMETER") + " " +
                                     Trace("Completely", id_, " Error: EDS_ERR_INVALID_PARAMETER") +
                                     " EdsSendCommand(kEdsCameraCommand_TakePicture) for camera " + id_ +
                                     " OK");
    EXPECT_EQ(Commands(*rig_),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely_NonAF},
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely},
                  {kEdsCameraCommand_TakePicture, 0}}));
}

// Busy is not a refusal: no fallback is tried, but the release is sent all the same. The result
// keeps the press's busy code even though the release that follows succeeds.
TEST_F(ShutterSimTest, BusyPressIsReleasedAndReportedBusy) {
    Open(
        "",
        R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"}, "error": "EDS_ERR_DEVICE_BUSY"}])");
    const auto pressed = Press();
    EXPECT_FALSE(pressed.IsSuccess());
    EXPECT_EQ(pressed.EdsError(), EDS_ERR_DEVICE_BUSY);
    EXPECT_EQ(pressed.Message(),
              Trace("Completely_NonAF", id_, " Error: EDS_ERR_DEVICE_BUSY") + " " + Trace("OFF", id_, " OK"));
    EXPECT_EQ(Commands(*rig_),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely_NonAF},
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF}}));
}

// This fault names no param, so it hits presses and releases alike. Both traces are reported, and
// the result carries the busy code.
TEST_F(ShutterSimTest, EveryCommandBusyReportsBothTracesAndThePressCode) {
    Open(
        "",
        R"([{"fn": "EdsSendCommand", "args": {"command": 4}, "times": 10, "error": "EDS_ERR_DEVICE_BUSY"}])");
    const auto pressed = Press();
    EXPECT_FALSE(pressed.IsSuccess());
    EXPECT_EQ(pressed.EdsError(), EDS_ERR_DEVICE_BUSY);
    EXPECT_EQ(pressed.Message(), Trace("Completely_NonAF", id_, " Error: EDS_ERR_DEVICE_BUSY") + " " +
                                     Trace("OFF", id_, " Error: EDS_ERR_DEVICE_BUSY"));
    // The button never went down; the remaining busy answers are used up before the clean stop.
    for (int i = 0; i < 8; ++i) {
        shutter_->PressShutterAsync(rig_->Camera(),
                                    EDSDKLib::EdsShutterButton::CameraCommand_ShutterButton_OFF,
                                    rig_->harness->Bound());
    }
}

// The drive shoots every 100 ms while the button is down, so a missing release would keep the
// camera shooting after the caller has gone.
TEST_F(ShutterSimTest, CancelledPressIsStillReleased) {
    PressHeldAndGivenUp(300, 100);
    // The release is sent after the caller has its exception, so the test has to wait for the
    // second command instead of reading the log at once.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return Commands(*rig_).size() == 2; }));
    EXPECT_EQ(Commands(*rig_),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely_NonAF},
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF}}));
    const auto release = rig_->CallsWith("EdsSendCommand", "param", 0);
    ASSERT_EQ(release.size(), 1U);
    EXPECT_NE(release[0].find("\"error\":\"EDS_ERR_OK\""), std::string::npos);
    // The rig's stop checks that the simulator saw no button still pressed at the close.
}

TEST_F(ShutterSimTest, CancelledCallerDoesNotWaitForAPressThatOutlivesItAndTheReleaseFollowsThePress) {
    // Held far longer than the caller waits: the caller is back while the press is still in the camera.
    PressHeldAndGivenUp(6000, 200);
    // Read right after the helper returns: one call still held proves that the caller came back
    // before the 6000 ms press ended.
    EXPECT_EQ(rig_->harness->simulator.HeldCallCount(), 1) << "the caller waited for the press";

    // The limit is set explicitly because the press alone takes 6 s before the release can follow.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return Commands(*rig_).size() == 2; }, 30s));
    EXPECT_EQ(Commands(*rig_),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely_NonAF},
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF}}));
    // The release followed the press as soon as the executor was free: the bound leaves room for a
    // loaded machine under ThreadSanitizer, yet is far below the 6 s the press was held.
    const auto commands = rig_->Calls("EdsSendCommand");
    // The bound works only with t_ms taken as a call ends. Measured from the start of the press,
    // the gap to the release would be at least the 6000 ms hold.
    EXPECT_LT(SessionSimRig::Arg(commands[1], "t_ms") - SessionSimRig::Arg(commands[0], "t_ms"), 2000U);
    // Once the release has gone through, the camera no longer counts as owing one, so a later
    // close has no button to release.
    EXPECT_FALSE(rig_->Camera()->ShutterReleaseOwed());
}

// Makes the first thread start fail, which is the one meant for the release. The debt then stays
// recorded on the camera item, and the close settles it.
TEST_F(ShutterSimTest, CancelledPressWithoutAThreadForItsReleaseIsLoggedAndTheCloseReleasesTheButton) {
    // The process may start no more threads: the caller still gets its cancellation, and the button stays
    // owed until the session close releases it.
    PressHeldAndGivenUp(300, 100, Lumiq::Testing::FailingFirstThreadStarts(1));
    // The text is taken from the same error at run time, because its wording differs between
    // platforms.
    const std::string noThread =
        std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)).what();
    EXPECT_EQ(rig_->Logged("The shutter button of camera " + id_ +
                           " could not be released after a cancelled press: " + noThread),
              1U);

    const auto closed = rig_->harness->session->CloseCameraAsync(rig_->Camera(), rig_->harness->Bound());
    EXPECT_TRUE(closed.IsSuccess()) << closed.Message();
    EXPECT_EQ(Commands(*rig_),
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely_NonAF},
                  {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF}}));
    // The release trace comes before the close trace: the button has to go up while the session is
    // still open.
    EXPECT_EQ(closed.Message(), Trace("OFF", id_, " OK") + " EdsCloseSession " + id_ + " OK");
    EXPECT_FALSE(rig_->Camera()->ShutterReleaseOwed());
}

// Closes the camera from one thread while another is inside a 1500 ms press. The close releases
// the button itself, so the press's own release must be skipped, and the shot still counts as a
// success.
TEST_F(ShutterSimTest, CloseDuringASlowPressReleasesTheButtonFirstAndTheTakeStillSucceeds) {
    Open("", R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"}, "delay_ms": 1500}])");
    const std::uint32_t violations = rig_->harness->simulator.ViolationCount();
    auto pressing = std::async(std::launch::async, [this] { return Press(); });
    // Waits until the press has reached the camera. Closing earlier could put the close ahead of
    // the press in the queue and test something else.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return rig_->harness->simulator.HeldCallCount() == 1; }));
    // Queued while the press is in the camera: it runs between the press and the take's release.
    const auto closed = rig_->harness->session->CloseCameraAsync(rig_->Camera(), rig_->harness->Bound());
    const auto pressed = pressing.get();

    EXPECT_TRUE(closed.IsSuccess()) << closed.Message();
    EXPECT_EQ(closed.Message(), Trace("OFF", id_, " OK") + " EdsCloseSession " + id_ + " OK");
    EXPECT_TRUE(pressed.IsSuccess()) << pressed.Message();
    EXPECT_TRUE(pressed.ResultData());
    // The skipped release is stated in the trace, so the message explains why no release followed
    // from this side.
    EXPECT_EQ(pressed.Message(), Trace("Completely_NonAF", id_, " OK") + " " +
                                     Trace("OFF", id_, " skipped: released when the session closed"));
    // Commands and the close are collected in one list, because separate lookups by function name
    // would lose their order relative to each other. Param 0x10003 appears as 65539, and the
    // release as 0.
    std::vector<std::string> order;
    for (const std::string& line : rig_->Calls()) {
        if (line.find("\"fn\":\"EdsSendCommand\"") != std::string::npos) {
            order.push_back("command " + std::to_string(SessionSimRig::Arg(line, "param")));
        } else if (line.find("\"fn\":\"EdsCloseSession\"") != std::string::npos) {
            order.push_back("close");
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"command 65539", "command 0", "close"}));
    EXPECT_EQ(rig_->harness->simulator.ViolationCount(), violations)
        << rig_->harness->simulator.LastViolation();
    EXPECT_EQ(rig_->Logged("Released the shutter button of camera " + id_ + " before closing it"), 1U);
}

// Presses while the camera is busy after each shot: every press is released, each result is a shot or a
// busy refusal, and only the shots announce files.
void ExpectStormOutcome(const std::vector<Canon::CanonOperationResult<>>& results, const std::string& id,
                        std::size_t releases, std::size_t& successes) {
    // Holds for busy presses too, since they are released as well: 20 results need 20 releases,
    // however many of them were shots.
    EXPECT_EQ(releases, results.size());
    successes = 0;
    for (const auto& result : results) {
        // The empty suffix accepts a release with any outcome, because the release itself may be
        // answered busy.
        EXPECT_NE(result.Message().find(Trace("OFF", id, "")), std::string::npos) << result.Message();
        if (result.IsSuccess()) {
            ++successes;
        } else {
            EXPECT_EQ(result.EdsError(), EDS_ERR_DEVICE_BUSY) << result.Message();
        }
    }
    // Without at least one shot, the storm would have tested nothing but refusals. How many
    // succeed depends on timing, so no exact number is expected.
    EXPECT_GT(successes, 0U);
}

// The camera stays busy for 250 ms after a shot and presses follow without a pause, so shots and
// busy refusals mix. The number of object events must equal the number of successful presses.
TEST_F(ShutterSimTest, BusyStormReleasesEveryPressAndAnnouncesOneFileSetPerShot) {
    Open(R"("shutter": {"busy_after_shot_ms": 250, "capture_ms": 0},
            "properties": {"0x100": {"value": "0x0013FF0F"}})");
    constexpr int kPresses = 20;
    std::vector<Canon::CanonOperationResult<>> results;
    results.reserve(kPresses);
    for (int i = 0; i < kPresses; ++i) {
        results.push_back(Press());
    }
    std::size_t successes = 0;
    ExpectStormOutcome(results, id_, rig_->CallsWith("EdsSendCommand", "param", 0).size(), successes);
    // Announcements arrive after the press returns, so the test first waits for enough of them.
    // The exact comparison afterwards catches a surplus, for example a file announced for a
    // refused press.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return ObjectCallbacks() >= successes; }));
    EXPECT_EQ(ObjectCallbacks(), successes);
}

// Two threads press 10 times each through one shutter operation, so their commands can interleave.
// The totals must still agree: 20 results and 20 releases.
TEST_F(ShutterSimTest, BusyStormFromTwoThreadsReleasesEveryPress) {
    Open(R"("shutter": {"busy_after_shot_ms": 250, "capture_ms": 0})");
    std::vector<Canon::CanonOperationResult<>> first;
    std::vector<Canon::CanonOperationResult<>> second;
    auto storm = [this](std::vector<Canon::CanonOperationResult<>>& results) {
        for (int i = 0; i < 10; ++i) {
            results.push_back(Press());
        }
    };
    // std::ref is needed because std::thread copies its arguments, while the storm fills the
    // caller's vector. Each thread has its own vector, so no lock is needed.
    std::thread other(storm, std::ref(second));
    storm(first);
    // The join must come before the merge, since the other thread writes to second until it ends.
    other.join();
    first.insert(first.end(), second.begin(), second.end());
    std::size_t successes = 0;
    ExpectStormOutcome(first, id_, rig_->CallsWith("EdsSendCommand", "param", 0).size(), successes);
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
