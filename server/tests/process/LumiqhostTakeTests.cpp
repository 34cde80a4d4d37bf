// Takes met by the built Lumiqhost (ServerOnly) through its socket: the exact bytes of the take's
// answers, and a press the camera holds longer than the command may take.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "edsdk/EDSDK.h"
#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"
#include "protocol/response/OpenCmdResponse.hpp"
#include "server/tests/process/LumiqhostRig.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost {
namespace {

namespace fs = std::filesystem;
using namespace LumiqServerApi::Response;
using LumiqServerApi::Abstraction::Enum::CmdResultType;

// One camera with the shutter settings `shutter` and the fault rules `faults` (a JSON array).
std::string OneCamera(const std::string& shutter, const std::string& faults) {
    return R"({"version": 1, "models": {"A": {"shutter": )" + shutter +
           R"(, "outputs": {"jpeg": {"ext": ".JPG", "width": 320, "height": 240}}}},
              "cameras": [{"model": "A", "body_id": "SIM000000001", "cards": [{"label": "SD1"}]}],
              "faults": )" +
           faults + "}";
}

// The call-log lines of the shutter-button commands (command 4) with parameter `param`.
std::vector<Lumiq::Testing::SimCallLogLine> ButtonCommands(const Lumiq::Testing::SimCallLogFile& log,
                                                           std::uint32_t param) {
    std::vector<Lumiq::Testing::SimCallLogLine> lines;
    const std::string args = R"("command":4,"param":)" + std::to_string(param) + "}";
    for (const auto& line : log.Read()) {
        if (line.Fn == "EdsSendCommand" && line.Line.find(args) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::int64_t TimeOf(const Lumiq::Testing::SimCallLogLine& line) {
    std::smatch match;
    return std::regex_search(line.Line, match, std::regex(R"re("t_ms":(\d+))re")) ? std::stoll(match[1].str())
                                                                                  : -1;
}

// A take answer as the wire carries it, member for member.
std::string TakeAnswer(int seq, const std::string& result, const std::string& message) {
    return R"({"Type":"CommandResponse","ClientId":"rig","ClientSeqId":)" + std::to_string(seq) +
           R"(,"Cmd":"take_cmd","CmdResult":")" + result + R"(","Message":")" + message +
           R"(","CmdResData":""})";
}

std::string ButtonTrace(const std::string& state, const std::string& camera, const std::string& suffix) {
    return "EdsSendCommand(kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_" + state +
           ") for camera " + camera + suffix;
}

TEST(LumiqhostTakeTest, TakeAnswersOkBusyAndRefusedCarryAnEmptyCmdResData) {
    LumiqhostRig rig(
        {.Scenario = OneCamera(R"({"capture_ms": 50, "busy_after_shot_ms": 0})",
                               R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"},
                                                 "calls": [2], "error": "EDS_ERR_DEVICE_BUSY"}])")});
    ASSERT_NE(rig.StartAndRescan(), nullptr);
    const std::string take = rig.Camera(0) + R"(,"File":"golden")";
    std::string reply = rig.Send("take_cmd", take);
    EXPECT_EQ(reply, TakeAnswer(rig.Seq(), "Error", "Camera is not opened. Current state: Detected."));

    const auto open = rig.Ask<OpenCmdResponse>("open_cmd", rig.Camera(0));
    ASSERT_TRUE(open != nullptr && open->CmdResult() == CmdResultType::Ok);
    const std::string camera = "CameraId: 0 ServiceId: " + std::to_string(rig.ServiceId());
    reply = rig.Send("take_cmd", take);
    EXPECT_EQ(reply, TakeAnswer(rig.Seq(), "Ok",
                                ButtonTrace("Completely_NonAF", camera, " OK") + " " +
                                    ButtonTrace("OFF", camera, " OK")));
    reply = rig.Send("take_cmd", take);
    EXPECT_EQ(reply, TakeAnswer(rig.Seq(), "Error",
                                ButtonTrace("Completely_NonAF", camera, " Error: EDS_ERR_DEVICE_BUSY") + " " +
                                    ButtonTrace("OFF", camera, " OK")));
    const auto status = rig.Quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
}

TEST(LumiqhostTakeTest, PressHeldPastTheTimeOutIsAnsweredAtTheTimeOutAndReleasedRightAfterItReturns) {
    constexpr auto kTimeout = std::chrono::seconds(3);
    constexpr auto kHold = std::chrono::seconds(10);  // well past the time-out and any wait after it
    // Long enough that a release delayed by a loaded machine under ThreadSanitizer is still in time.
    constexpr std::int64_t kDriveIntervalMs = 1000;
    LumiqhostRig rig(
        {.Scenario = OneCamera(R"({"capture_ms": 50, "busy_after_shot_ms": 0, "continuous_ms": )" +
                                   std::to_string(kDriveIntervalMs) + "}",
                               R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"},
                                                 "delay_ms": 10000}])"),
         .Arguments = {"--CommandTimeoutSeconds", "3"}});
    ASSERT_TRUE(rig.StartAndOpen());
    const fs::path shots = rig.Folder() / "shots";

    const auto sent = std::chrono::steady_clock::now();
    const auto timedOut = rig.Ask<ErrorMessageResponse>(
        "take_cmd", rig.Camera(0) + R"(,"Path":)" + QuotedPath(shots) + R"(,"File":"held")");
    const auto answered = std::chrono::steady_clock::now() - sent;
    ASSERT_NE(timedOut, nullptr);
    EXPECT_EQ(timedOut->ErrNo(), 500);
    std::smatch elapsed;
    const std::string error = timedOut->Error().value_or("");
    ASSERT_TRUE(std::regex_match(error, elapsed, std::regex(R"(Command timed out after (\d+)ms)"))) << error;
    EXPECT_GE(std::stol(elapsed[1].str()), 3000);
    EXPECT_LT(answered, kTimeout + std::chrono::seconds(3)) << error;

    // The next command is answered while the camera still holds the press.
    const auto echo = rig.Ask<EchoCmdResponse>("echo_cmd", "", std::chrono::seconds(2));
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->CmdResult(), CmdResultType::Ok);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, kHold);

    // The release follows the press as soon as it returns, before the drive's next shot was due.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil(
        [&] { return !ButtonCommands(rig.CallLog(), CameraCommand_ShutterButton_OFF).empty(); }, kHold * 3));
    const auto presses = ButtonCommands(rig.CallLog(), CameraCommand_ShutterButton_Completely_NonAF);
    const auto releases = ButtonCommands(rig.CallLog(), CameraCommand_ShutterButton_OFF);
    ASSERT_EQ(presses.size(), 1U);
    ASSERT_EQ(releases.size(), 1U);
    EXPECT_LT(TimeOf(releases[0]) - TimeOf(presses[0]), kDriveIntervalMs);
    EXPECT_NE(releases[0].Line.find(R"("error":"EDS_ERR_OK")"), std::string::npos) << releases[0].Line;

    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return fs::exists(shots / "held.JPG"); }, kHold));
    const auto status = rig.Quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    // One picture: the press's own; the button held no longer gave the drive time for another.
    EXPECT_EQ(Lumiq::Testing::FileNames(shots), std::set<std::string>{"held.JPG"});
    EXPECT_FALSE(fs::exists(rig.Folder() / ("cam_unhandled_" + std::to_string(rig.ServiceId()) + "_0")));
}

// A server whose camera holds the full non-AF press `holdMs`, logging at Debug so that the test can see
// the press start (the call log has a call only once it returned).
struct HeldPressRig {
    explicit HeldPressRig(int holdMs)
        : rig(std::make_unique<LumiqhostRig>(LumiqhostRig::Options{
              .Scenario = OneCamera(R"({"capture_ms": 50, "busy_after_shot_ms": 0})",
                                    R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"},
                                         "delay_ms": )" +
                                        std::to_string(holdMs) + "}]"),
              .Arguments = {"--LogLevel", "Debug"}})) {}

    // Opens camera 0 and sends a take without waiting for its answer; true once its press has started.
    bool SendTakeAndAwaitItsPress() {
        if (!rig->StartAndOpen()) {
            return false;
        }
        rig->Client().SendFrame(R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":99,)"
                                R"("Cmd":"take_cmd","CmdReqData":"")" +
                                rig->Camera(0) + R"(,"File":"held"})");
        return Lumiq::Testing::WaitUntil(
            [&] {
                return rig->LogFileText().find("EDSDK operation start: PressShutterAsync") !=
                       std::string::npos;
            },
            kReplyBound);
    }

    std::unique_ptr<LumiqhostRig> rig;
};

TEST(LumiqhostTakeTest, ClientThatLeavesDuringAHeldPressFreesTheServerForTheNextAtOnce) {
    HeldPressRig held(10000);
    ASSERT_TRUE(held.SendTakeAndAwaitItsPress());
    LumiqhostRig& rig = *held.rig;
    // Admitted at once, while the camera still holds the press.
    ASSERT_TRUE(rig.Reconnect(std::chrono::seconds(4)));
    EXPECT_TRUE(ButtonCommands(rig.CallLog(), CameraCommand_ShutterButton_Completely_NonAF).empty())
        << "the press had already returned";

    const auto status = rig.Quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    EXPECT_EQ(ButtonCommands(rig.CallLog(), CameraCommand_ShutterButton_OFF).size(), 1U);
}

TEST(LumiqhostTakeTest, InterruptDuringASlowPressReleasesTheButtonBeforeTheSessionCloses) {
    // Strict: a button still pressed when the session closes would abort the process. The press is held
    // until the stop has reached the camera's close, which then waits behind it.
    HeldPressRig held(8000);
    ASSERT_TRUE(held.SendTakeAndAwaitItsPress());
    LumiqhostRig& rig = *held.rig;
    rig.Process().SendSignal(SIGINT);
    const auto status = rig.Process().WaitForExit(kProcessExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));

    std::vector<std::string> order;
    for (const auto& line : rig.CallLog().Read()) {
        if (line.Fn == "EdsCloseSession") {
            order.push_back("close");
        } else if (line.Fn == "EdsSendCommand" && line.Line.find(R"("command":4,)") != std::string::npos) {
            order.push_back(line.Line.find(R"("param":0})") != std::string::npos ? "release" : "press");
        }
        EXPECT_TRUE(line.Violation.empty()) << line.Line;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"press", "release", "close"}));
}

}  // namespace
}  // namespace Lumiqhost
