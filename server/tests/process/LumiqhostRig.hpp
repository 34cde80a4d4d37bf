#pragma once
// The built Lumiqhost in ServerOnly for process tests, and the strict reading of its replies.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/response/RescanCmdResponse.hpp"
#include "testing/FrameClient.hpp"
#include "testing/ProcessRunner.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost {

inline constexpr auto kProcessStartBound = std::chrono::seconds(20);
inline constexpr auto kProcessExitBound = std::chrono::seconds(40);
inline constexpr auto kReplyBound = std::chrono::seconds(15);

// A folder of the test's own as a JSON text (its name needs no escaping).
inline std::string QuotedPath(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

// The members of `message` that its type requires but that hold null (the codec takes null for a
// required member as present, so a null where a text is due would read and write back unchanged).
template <class M>
std::vector<std::string_view> NullRequiredMembers(const M& message) {
    std::vector<std::string_view> nulls;
    if constexpr (requires { M::JsonSchema(); }) {
        const auto& storage = [&]() -> const auto& {
            if constexpr (requires { message.AllFields(); }) {
                return message.AllFields();
            } else {
                return message;
            }
        }
        ();
        using Lumiq::Json::JsonFieldFlags;
        for (const auto& field : M::JsonSchema().Fields()) {
            if (Lumiq::Json::HasFlag(field.flags, JsonFieldFlags::Required) &&
                !Lumiq::Json::HasFlag(field.flags, JsonFieldFlags::MayBeNull) && field.isAbsent != nullptr &&
                field.isAbsent(storage)) {
                nulls.push_back(field.key);
            }
        }
    }
    return nulls;
}

// The message `text` read as an M through the socket codec. A test failure is added, and nullptr
// returned, when it does not read as M or when M written back is not the very same text (a member
// missing, added, out of order or of another spelling, or a constant Type or Cmd of another type). A
// required member that holds null adds a test failure too.
template <class M>
std::shared_ptr<M> ReadStrictly(const std::string& text) {
    const auto& codec = LumiqServerApi::Json::LumiqJsonContext::Default();
    std::shared_ptr<M> message;
    try {
        message = codec.Read<std::shared_ptr<M>>(text);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not a " << M::kShortName << " (" << error.what() << "): " << text;
        return nullptr;
    }
    if (message == nullptr) {
        ADD_FAILURE() << "null where a " << M::kShortName << " was due";
        return nullptr;
    }
    EXPECT_EQ(codec.WriteMessage(*message), text) << "does not read strictly as " << M::kShortName;
    EXPECT_EQ(NullRequiredMembers(*message), std::vector<std::string_view>{})
        << "null in a required member of " << M::kShortName << ": " << text;
    return message;
}

// One Lumiqhost process in ServerOnly with a working folder of its own, the simulator reading the
// given scenario, writing its call log and following its control file in that folder, and one
// connected socket client ("rig") that numbers its requests from 1.
//
// One test thread uses it. Construction waits (bounded) until the server listens and throws
// std::runtime_error when it does not. The destructor ends a process still running (ProcessRunner).
class LumiqhostRig {
  public:
    struct Options {
        std::string Scenario = {};                // a scenario file's JSON; empty: the built-in world
        std::vector<std::string> Arguments = {};  // further settings ("--CommandTimeoutSeconds", "3")
        bool Strict = true;                       // a contract violation of the SDK's rules aborts the run
    };

    explicit LumiqhostRig(const Options& options);

    Lumiq::Testing::ProcessRunner& Process() { return *process_; }
    Lumiq::Testing::FrameClient& Client() { return client_; }
    const std::filesystem::path& Folder() const { return folder_.Path(); }
    std::uint16_t Port() const noexcept { return port_; }
    Lumiq::Testing::SimCallLogFile CallLog() const { return Lumiq::Testing::SimCallLogFile(callLog_); }
    // The text of the log file the server writes in its working folder ("" before it exists).
    std::string LogFileText() const;

    // A new connection in place of the current one, kept once it answers an echo_cmd; false when no
    // connection was served within the bound (the server admits the next client only after the last
    // one's handling has ended, and closes the refused ones at once).
    bool Reconnect(std::chrono::milliseconds bound = kReplyBound);

    // Appends one action to the simulator's control file (run at its next event pump).
    void Control(std::string_view actionJson);

    // Sends `cmd` with `members` (a member list with a leading comma) under the next ClientSeqId
    // and returns the reply's text; throws std::runtime_error when none comes within the bound.
    std::string Send(const std::string& cmd, const std::string& members = "",
                     std::chrono::milliseconds bound = kReplyBound);
    // As Send, the reply read strictly as R, with the ClientId and ClientSeqId of the request.
    template <class R>
    std::shared_ptr<R> Ask(const std::string& cmd, const std::string& members = "",
                           std::chrono::milliseconds bound = kReplyBound) {
        std::shared_ptr<R> reply = ReadStrictly<R>(Send(cmd, members, bound));
        if (reply != nullptr) {
            EXPECT_EQ(reply->ClientId(), std::optional<std::string>("rig")) << cmd;
            EXPECT_EQ(reply->ClientSeqId(), seq_) << cmd;
        }
        return reply;
    }
    int Seq() const noexcept { return seq_; }

    // start_cmd and rescan_cmd, both expected to succeed; the rescan's reply (nullptr when unreadable).
    std::shared_ptr<LumiqServerApi::Response::RescanCmdResponse> StartAndRescan();
    // StartAndRescan, then open_cmd on camera 0; true when the camera opened.
    bool StartAndOpen();
    // The ServiceId of the latest successful StartAndRescan, and the "Camera" member naming camera
    // `cameraId` of that list.
    std::int64_t ServiceId() const noexcept { return serviceId_; }
    std::string Camera(std::uint32_t cameraId) const;

    // quit_cmd answered Ok, then the process's end; nullopt when it is still running at the bound.
    std::optional<Lumiq::Testing::ProcessRunner::ExitStatus> Quit();

  private:
    std::unique_ptr<Lumiq::Testing::ProcessRunner> Launch(const Options& options);
    Lumiq::Testing::FrameClient ConnectWhenListening();

    Lumiq::Testing::TempDirectory folder_;
    std::filesystem::path callLog_;
    std::filesystem::path controlFile_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Lumiq::Testing::ProcessRunner> process_;
    Lumiq::Testing::FrameClient client_;
    int seq_ = 0;
    std::int64_t serviceId_ = 0;
};

}  // namespace Lumiqhost
