// Faults of the camera and of the SDK met by the built Lumiqhost (ServerOnly), one session each, driven
// through its socket: a busy camera, a cable pulled in the middle of a download, and an SDK call that
// never returns.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "edsdk/EDSDK.h"
#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"
#include "protocol/response/NotificationsCmdResponse.hpp"
#include "protocol/response/PropertyGetResponse.hpp"
#include "protocol/response/StartCmdResponse.hpp"
#include "protocol/response/TakeCmdResponse.hpp"
#include "server/tests/process/LumiqhostRig.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost {
namespace {

namespace fs = std::filesystem;
using namespace LumiqServerApi::Response;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Abstraction::Enum::CmdType;
using LumiqServerApi::Notification::CameraRemovedNotification;

// One camera whose shots are `jpegBytes` long, with `faults` (a JSON array) and the shutter settings.
std::string OneCamera(const std::string& shutter, const std::string& faults, int jpegBytes = 0) {
    // Both arguments are pasted in as raw JSON, so `shutter` must be a complete object and
    // `faults` a complete array; nothing here escapes or checks them. The body_id is fixed because
    // the cable test compares the removal notification with it.
    return R"({"version": 1, "models": {"A": {"shutter": )" + shutter +
           R"(, "outputs": {"jpeg": {"ext": ".JPG", "width": 320, "height": 240, "pad_to": )" +
           std::to_string(jpegBytes) +
           R"(}}}}, "cameras": [{"model": "A", "body_id": "SIM000000001", "cards": [{"label": "SD1"}]}],
              "faults": )" +
           faults + "}";
}

// The parameter of every shutter-button command (command 4) in the call log, in call order.
std::vector<std::uint32_t> ShutterButtonCommands(const Lumiq::Testing::SimCallLogFile& log) {
    std::vector<std::uint32_t> states;
    // The comma after the 4 keeps out longer command numbers such as 40. The parameter is read as
    // decimal digits, so a press given as 0x10003 in a scenario's fault is found in the log as
    // 65539.
    const std::regex button(R"re("command":4,"param":(\d+))re");
    for (const auto& line : log.Read()) {
        std::smatch match;
        if (line.Fn == "EdsSendCommand" && std::regex_search(line.Line, match, button)) {
            states.push_back(static_cast<std::uint32_t>(std::stoul(match[1].str())));
        }
    }
    return states;
}

// Takes run strictly one after another, each waiting for its reply, so take N makes press N and
// the outcome of every take is fixed: 1 and 2 meet the fault, 3 shoots, 4 and 5 meet the camera's
// own busy state. That holds only while takes 4 and 5 fall within 60000 ms of the shot.
TEST(LumiqhostFaultSessionTest, BusyStormAnswersEveryTakeAndOnlyAcceptedTakesMakeFiles) {
    // The first two presses are refused busy by the fault, the third shoots, and every later one
    // falls inside the camera's busy time after that shot.
    LumiqhostRig rig(
        {.Scenario = OneCamera(R"({"capture_ms": 50, "busy_after_shot_ms": 60000})",
                               R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"},
                                                 "calls": [1, 2], "error": "EDS_ERR_DEVICE_BUSY"}])")});
    ASSERT_TRUE(rig.StartAndOpen());
    const fs::path shots = rig.Folder() / "shots";
    for (int take = 1; take <= 5; ++take) {
        SCOPED_TRACE("take " + std::to_string(take));
        const std::string name = "storm" + std::to_string(take);
        const auto reply = rig.Ask<TakeCmdResponse>(
            "take_cmd", rig.Camera(0) + R"(,"Path":)" + QuotedPath(shots) + R"(,"File":")" + name + "\"");
        ASSERT_NE(reply, nullptr);
        const std::string message = reply->Message().value_or("");
        if (take == 3) {
            EXPECT_EQ(reply->CmdResult(), CmdResultType::Ok) << message;
            // The next take would rename a file still due, so the shot lands first.
            EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return fs::exists(shots / (name + ".JPG")); }));
        } else {
            // Both causes of refusal, the injected error and the busy time, must reach the client
            // under the same SDK error name.
            EXPECT_EQ(reply->CmdResult(), CmdResultType::Error) << message;
            EXPECT_NE(message.find("EDS_ERR_DEVICE_BUSY"), std::string::npos) << message;
        }
    }
    // The process has ended before the call log and the folder are examined, so neither can still
    // change.
    const auto status = rig.Quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));

    // A refused press is still followed by a release, and it is not pressed again. Five takes
    // therefore give exactly ten commands, alternating press and release; a retry or a missing
    // release would break the comparison below.
    const std::vector<std::uint32_t> pressAndRelease{CameraCommand_ShutterButton_Completely_NonAF,
                                                     CameraCommand_ShutterButton_OFF};
    std::vector<std::uint32_t> expected;
    for (int take = 0; take < 5; ++take) {
        expected.insert(expected.end(), pressAndRelease.begin(), pressAndRelease.end());
    }
    EXPECT_EQ(ShutterButtonCommands(rig.CallLog()), expected);
    // The whole set is compared, so a file from a refused take or a leftover .part file fails the
    // test too.
    EXPECT_EQ(Lumiq::Testing::FileNames(shots), std::set<std::string>{"storm3.JPG"});
}

TEST(LumiqhostFaultSessionTest, CableLostInTheMiddleOfADownloadRemovesTheCameraOnce) {
    // 12 MiB go in three chunks; the second fails and the camera is unplugged.
    LumiqhostRig rig({.Scenario = OneCamera(R"({"capture_ms": 50, "busy_after_shot_ms": 0})",
                                            R"([{"fn": "EdsDownload", "item_call": 2,
                                                 "error": "EDS_ERR_COMM_DISCONNECTED", "then": "unplug"}])",
                                            12 * 1024 * 1024)});
    ASSERT_TRUE(rig.StartAndOpen());
    // Notifications are switched on before the take, because the removal has to reach this client
    // without being asked for.
    const auto notifications = rig.Ask<NotificationsCmdResponse>("notifications_cmd", R"(,"Enabled":true)");
    ASSERT_NE(notifications, nullptr);
    EXPECT_EQ(notifications->CmdResult(), CmdResultType::Ok);
    const fs::path shots = rig.Folder() / "shots";
    const auto take = rig.Ask<TakeCmdResponse>(
        "take_cmd", rig.Camera(0) + R"(,"Path":)" + QuotedPath(shots) + R"(,"File":"lost")");
    ASSERT_NE(take, nullptr);
    // The take is answered Ok although its download is going to fail: the reply covers the shot,
    // and the loss is reported by the notification read next.
    EXPECT_EQ(take->CmdResult(), CmdResultType::Ok) << take->Message().value_or("");

    const auto removed = ReadStrictly<CameraRemovedNotification>(rig.Client().ReadFrameText(kReplyBound));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->CameraId(), 0U);
    EXPECT_EQ(removed->ServiceId(), rig.ServiceId());
    EXPECT_EQ(removed->CameraBodyIdentification(), std::optional<std::string>("SIM000000001"));
    // The reason is the SDK's shutdown event, not the download error that came with the
    // unplugging.
    EXPECT_EQ(removed->Reason(), std::optional<std::string>("kEdsStateEvent_Shutdown"));
    EXPECT_EQ(removed->ClientId(), std::optional<std::string>("rig"));
    EXPECT_EQ(removed->ServerSeqId(), 1);

    // The removed camera can still be addressed by its index, but commands on it are refused with
    // its state, while the echo shows that the connection itself goes on.
    const std::string refusal = "Camera is not opened. Current state: Removed.";
    const auto get = rig.Ask<PropertyGetResponse>("property_get", rig.Camera(0) + R"(,"PropertyId":"Tv")");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->CmdResult(), CmdResultType::Error);
    EXPECT_EQ(get->Message(), std::optional<std::string>(refusal));
    const auto again = rig.Ask<TakeCmdResponse>("take_cmd", rig.Camera(0) + R"(,"File":"again")");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Message(), std::optional<std::string>(refusal));
    const auto echo = rig.Ask<EchoCmdResponse>("echo_cmd");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->CmdResult(), CmdResultType::Ok);

    const auto status = rig.Quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    // A late second removal notification would show up here as a frame after the quit reply.
    EXPECT_TRUE(rig.Client().WaitForClose()) << "a frame after the quit reply";
    // The cut-off download keeps its .part name, so an incomplete picture never appears as
    // lost.JPG.
    EXPECT_EQ(Lumiq::Testing::FileNames(shots), std::set<std::string>{"lost.JPG.part"});
}

TEST(LumiqhostFaultSessionTest, HungPressTimesOutThenTheWatchdogEndsTheProcess) {
    // The limit and the grace repeat the values passed as arguments below, and the log patterns at
    // the end contain them as text, so all of these must change together.
    constexpr auto kWatchdogLimit = std::chrono::seconds(5);
    constexpr auto kWatchdogInterval = std::chrono::seconds(5);
    constexpr auto kAbortGrace = std::chrono::seconds(1);
    // Room for a loaded machine and the sanitizer builds on top of the watchdog's own bound.
    constexpr auto kSlack = std::chrono::seconds(10);
    // The command timeout of 3 s is shorter than the watchdog limit of 5 s, so the client gets its
    // timeout reply while the process is still alive.
    LumiqhostRig rig(
        {.Scenario = OneCamera(R"({"capture_ms": 50})",
                               R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"},
                                                 "hang": true}])"),
         .Arguments = {"--CommandTimeoutSeconds", "3", "--EdsdkWatchdogTimeoutSeconds", "5",
                       "--EdsdkWatchdogAbortGraceSeconds", "1"}});
    ASSERT_TRUE(rig.StartAndOpen());

    // Taken before the request goes out, so the measured time covers the whole hang and can't be
    // shorter than the watchdog limit.
    const auto sent = std::chrono::steady_clock::now();
    const auto timedOut = rig.Ask<ErrorMessageResponse>("take_cmd", rig.Camera(0) + R"(,"File":"hung")");
    ASSERT_NE(timedOut, nullptr);
    EXPECT_EQ(timedOut->ErrNo(), 500);
    EXPECT_EQ(timedOut->Cmd(), CmdType::Take);
    // Kept in a named string because the match results point into it.
    const std::string error = timedOut->Error().value_or("");
    std::smatch elapsed;
    ASSERT_TRUE(std::regex_match(error, elapsed, std::regex(R"(Command timed out after (\d+)ms)"))) << error;
    // Only a lower bound is checked, since a loaded machine may report more than 3000 ms.
    EXPECT_GE(std::stol(elapsed[1].str()), 3000);
    EXPECT_EQ(timedOut->Message(), timedOut->Error());

    // The hung press must not block commands that leave the camera alone.
    const auto echo = rig.Ask<EchoCmdResponse>("echo_cmd");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->CmdResult(), CmdResultType::Ok);

    // No quit is sent, as the process has to end by itself. The wait allows 5 + 5 + 1 + 10 = 21 s:
    // the limit, one more check interval, the grace and the slack.
    const auto status = rig.Process().WaitForExit(kWatchdogLimit + kWatchdogInterval + kAbortGrace + kSlack);
    const auto ended = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(status.has_value()) << "the watchdog did not end the process";
    EXPECT_TRUE(status->KilledBy(SIGABRT));
    EXPECT_GE(ended, kWatchdogLimit);
    const std::string log = rig.LogFileText();
    // The seconds executed are left open because they depend on when the watchdog looks; the limit
    // is fixed at 5s.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(
                 R"(\[FTL\] [^\n]*EDSDK watchdog: operation 'PressShutterAsync' has been executing for \d+s )"
                 R"(on thread \d+ \(limit 5s\)\. The native call cannot be cancelled and holds the EDSDK )"
                 R"(lock, so the process is being aborted to recover\.)")))
        << log;
    EXPECT_NE(log.find("Requesting application shutdown before aborting, waiting up to 1s."),
              std::string::npos);
    // Either ending is accepted, since the host may or may not manage to stop within the grace
    // while the press hangs; the abort follows in both cases.
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex(R"(Application (stopped cleanly|did not stop within 1s)\. Aborting the process now\.)")));
}

}  // namespace
}  // namespace Lumiqhost
