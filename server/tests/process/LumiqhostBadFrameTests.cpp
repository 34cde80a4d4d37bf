// Hostile and broken frames sent to the built Lumiqhost (ServerOnly) over one connection: each is
// answered, by the unknown-command error or by the handler's refusal, and the connection goes on; a
// frame beyond the server's size limit ends the connection, and the next connection is served.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/abstraction/enum/CmdResultType.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"
#include "protocol/response/InfoCmdResponse.hpp"
#include "protocol/response/LvPictureResponse.hpp"
#include "protocol/response/SetupUnhandledDirPathResponse.hpp"
#include "protocol/response/TakeCmdResponse.hpp"
#include "server/tests/process/LumiqhostRig.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiqhost {
namespace {

namespace fs = std::filesystem;
using namespace LumiqServerApi::Response;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Abstraction::Enum::CmdType;

using namespace std::string_literals;

// A frame that is not a readable request, and the identity its 9961 answer must carry.
struct UnreadableFrame {
    const char* name;
    std::string frame;
    std::string clientId;
    std::int32_t clientSeqId;
    CmdType cmd;
};

const std::vector<UnreadableFrame> kUnreadableFrames = {
    {"NotJson", "hello", "UNKNOWN", -1, CmdType::Error},
    {"Array", R"([{"Type":"CommandRequest","ClientId":"rig","Cmd":"echo_cmd","CmdReqData":""}])", "UNKNOWN",
     -1, CmdType::Error},
    {"ClientSeqIdAsText",
     R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":"4","Cmd":"echo_cmd","CmdReqData":""})",
     "rig", -1, CmdType::Echo},
    {"CameraAsText",
     R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":5,"Cmd":"open_cmd","CmdReqData":"","Camera":"x"})",
     "rig", 5, CmdType::Open},
    {"EnabledAsText",
     R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":6,"Cmd":"notifications_cmd","CmdReqData":"","Enabled":"yes"})",
     "rig", 6, CmdType::Notifications},
    {"UnknownCmd",
     R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":7,"Cmd":"fly_cmd","CmdReqData":""})", "rig",
     7, CmdType::Error},
    {"RawNul", "\0"s, "UNKNOWN", -1, CmdType::Error},
    {"RawNulInAText",
     "{\"Type\":\"CommandRequest\",\"ClientId\":\"rig\",\"ClientSeqId\":8,\"Cmd\":\"echo_cmd\",\"CmdReqData\":\"a\0b\"}"s,
     "UNKNOWN", -1, CmdType::Error},
};

// A readable request with a client-chosen path that the handler refuses, and its refusal.
struct RefusedPath {
    const char* name;
    std::string cmd;
    std::string members;  // after the camera
    std::string message;
};

const std::vector<RefusedPath> kRefusedPaths = {
    {"TakeFileWithNul", "take_cmd", R"(,"File":"x\u0000y")", "File must not contain a NUL character."},
    {"TakePathWithNul", "take_cmd", R"(,"Path":"a\u0000b","File":"shot")",
     "Path must not contain a NUL character."},
    {"PicturePathWithNul", "lv_picture", R"(,"Path":"a\u0000b")", "Path must not contain a NUL character."},
    {"PictureFileWithNul", "lv_picture", R"(,"File":"f\u0000.jpg")",
     "File must not contain a NUL character."},
    {"DirPathWithNul", "setup_unhandled_dir_path", R"(,"DirPath":"d\u0000")",
     "DirPath must not contain a NUL character."},
    {"DirPathThatClimbsNowhere", "setup_unhandled_dir_path", R"(,"DirPath":"../no-such-folder")",
     "Directory path does not exist: ../no-such-folder"},
};

// The reply's Message, read strictly as the answer of `cmd`.
std::optional<std::string> RefusalOf(const std::string& cmd, const std::string& reply) {
    auto expectError = [](const auto& response) -> std::optional<std::string> {
        if (response == nullptr) {
            return std::nullopt;
        }
        EXPECT_EQ(response->CmdResult(), CmdResultType::Error);
        return response->Message();
    };
    if (cmd == "take_cmd") {
        return expectError(ReadStrictly<TakeCmdResponse>(reply));
    }
    if (cmd == "lv_picture") {
        return expectError(ReadStrictly<LvPictureResponse>(reply));
    }
    return expectError(ReadStrictly<SetupUnhandledDirPathResponse>(reply));
}

TEST(LumiqhostBadFrameTest, EveryBadFrameIsAnsweredAndTheConnectionGoesOn) {
    // The SDK shutdown at the end is not what this session is about.
    LumiqhostRig rig({.Arguments = {"--SdkShutdownTimeoutSeconds", "0"}});
    ASSERT_TRUE(rig.StartAndOpen());

    for (const UnreadableFrame& bad : kUnreadableFrames) {
        SCOPED_TRACE(bad.name);
        rig.Client().SendFrame(bad.frame);
        const auto reply = ReadStrictly<ErrorMessageResponse>(rig.Client().ReadFrameText(kReplyBound));
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->ErrNo(), 9961);
        EXPECT_EQ(reply->Error(),
                  std::optional<std::string>("Received unknown command: '" + bad.frame + "'"));
        EXPECT_EQ(reply->Message(), std::optional<std::string>("Received unknown command"));
        EXPECT_EQ(reply->ClientId(), std::optional<std::string>(bad.clientId));
        EXPECT_EQ(reply->ClientSeqId(), bad.clientSeqId);
        EXPECT_EQ(reply->Cmd(), bad.cmd);
    }

    for (const RefusedPath& bad : kRefusedPaths) {
        SCOPED_TRACE(bad.name);
        EXPECT_EQ(RefusalOf(bad.cmd, rig.Send(bad.cmd, rig.Camera(0) + bad.members)),
                  std::optional<std::string>(bad.message));
    }
    // Refused before anything changed: no take settings stored, no folder made.
    const std::string infoText = rig.Send("info_cmd");
    const auto info = ReadStrictly<InfoCmdResponse>(infoText);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->CameraInfo()->size(), 1U);
    EXPECT_EQ(info->CameraInfo()->front()->NextImageFile(), std::optional<std::string>(""));
    EXPECT_EQ(info->CameraInfo()->front()->NextImagePath(), std::optional<std::string>(""));
    EXPECT_NE(infoText.find(R"("NextImageState":"Empty")"), std::string::npos) << infoText;
    EXPECT_FALSE(fs::exists(rig.Folder() / "a"));
    EXPECT_FALSE(fs::exists(rig.Folder() / "d"));

    // Beyond the limit without a separator: the server ends the connection.
    try {
        rig.Client().Send(std::string(1024 * 1024 + 4096, 'x'));
    } catch (const std::runtime_error&) {
        // The server may close while the bytes are still going out; the close is what counts.
    }
    EXPECT_TRUE(rig.Client().WaitForClose(kReplyBound));
    EXPECT_TRUE(rig.Process().WaitForLine(
        "Message exceeds 1048576 bytes without a separator; closing connection.", kReplyBound));
    ASSERT_TRUE(rig.Reconnect());
    const auto echo = rig.Ask<EchoCmdResponse>("echo_cmd");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->CmdResult(), CmdResultType::Ok);

    const auto status = rig.Quit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
}

}  // namespace
}  // namespace Lumiqhost
