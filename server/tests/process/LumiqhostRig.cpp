/*
 * Runs one Lumiqhost process for a test and exchanges requests and replies with it over a socket.
 * Construction settles the paths and the port, launches the process with the simulator's settings
 * in its environment, waits for the listening line and connects. From then on Send takes the next
 * number from seq_ for each request, and Ask checks replies against it. StartAndRescan stores the
 * ServiceId that Camera writes into later requests, so it has to run before them; StartAndOpen
 * does both steps.
 */
#include "server/tests/process/LumiqhostRig.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "protocol/abstraction/IReadonlyCameraInfo.hpp"
#include "protocol/response/OpenCmdResponse.hpp"
#include "protocol/response/QuitCmdResponse.hpp"
#include "protocol/response/StartCmdResponse.hpp"
#include "testing/LoopbackPort.hpp"
#include "testing/TextFiles.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost {

namespace fs = std::filesystem;
using Lumiq::Testing::ProcessRunner;

namespace {

const fs::path kBuildDirectory = LUMIQHOST_BUILD_DIR;

// The request frame of `cmd` from client "rig" numbered `seq`; `members` follow CmdReqData.
std::string RequestFrame(int seq, const std::string& cmd, const std::string& members = "") {
    // The parts are joined without escaping, so cmd must be plain text and members must be empty
    // or start with a comma. Number 3 and "stop_cmd" give
    // {"Type":"CommandRequest","ClientId":"rig","ClientSeqId":3,"Cmd":"stop_cmd","CmdReqData":""}.
    return R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":)" + std::to_string(seq) +
           R"(,"Cmd":")" + cmd + R"(","CmdReqData":"")" + members + "}";
}

}  // namespace

// Members are initialised in the order the class declares them, and this order matters: Launch
// reads the folder, both paths and the port, and ConnectWhenListening needs the running process.
// Neither may use seq_ or serviceId_, which are set after client_.
LumiqhostRig::LumiqhostRig(const Options& options)
    : callLog_(folder_.Path() / "sim-calls.jsonl"),
      controlFile_(folder_.Path() / "sim-control.jsonl"),
      port_(Lumiq::Testing::FreeLoopbackPort()),
      process_(Launch(options)),
      client_(ConnectWhenListening()) {}

std::unique_ptr<ProcessRunner> LumiqhostRig::Launch(const Options& options) {
    ProcessRunner::Options run;
    run.Executable = kBuildDirectory / "bin" / "Lumiqhost";
    run.Arguments = {"--RunMode", "ServerOnly", "--Port", std::to_string(port_)};
    run.Arguments.insert(run.Arguments.end(), options.Arguments.begin(), options.Arguments.end());
    run.WorkingDirectory = folder_.Path();
    run.Environment = {{"EDSDK_SIM_LOG", callLog_.string()},
                       {"EDSDK_SIM_CONTROL", controlFile_.string()},
                       {"EDSDK_SIM_STRICT", options.Strict ? "1" : "0"}};
    // Without a scenario the variable is left unset instead of naming an empty file.
    if (!options.Scenario.empty()) {
        const fs::path scenario = folder_.Path() / "sim-scenario.json";
        // The temporary stream closes at the end of the statement, so the scenario is fully
        // written before the process starts.
        std::ofstream(scenario) << options.Scenario;
        run.Environment.emplace_back("EDSDK_SIM_SCENARIO", scenario.string());
    }
    return std::make_unique<ProcessRunner>(std::move(run));
}

Lumiq::Testing::FrameClient LumiqhostRig::ConnectWhenListening() {
    if (!process_->WaitForLine("Starting socket server at port " + std::to_string(port_),
                               kProcessStartBound)) {
        throw std::runtime_error("Lumiqhost did not start its socket server");
    }
    return Lumiq::Testing::FrameClient(port_, kProcessStartBound);
}

std::string LumiqhostRig::LogFileText() const {
    // Directory order is unspecified, so the result is definite only while a single file fits the
    // pattern.
    for (const auto& entry : fs::directory_iterator(folder_.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("lqh") && name.ends_with(".log")) {
            return Lumiq::Testing::ReadText(entry.path());
        }
    }
    return {};
}

bool LumiqhostRig::Reconnect(std::chrono::milliseconds bound) {
    // The old connection has to go first, since the server admits no other client until it has
    // ended. If no new one is served, client_ remains this closed one.
    client_.Close();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    return Lumiq::Testing::WaitUntil(
        [this, deadline] {
            // Each try gets only what is left of the bound: 4 seconds into 15, that is 11 seconds.
            // The 1 ms minimum below covers a deadline already reached.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            try {
                Lumiq::Testing::FrameClient candidate(port_, std::max(left, std::chrono::milliseconds(1)));
                // Connecting alone proves nothing, as a refused client is closed only after it
                // connects. The number is taken only on success: with seq_ at 5, each failed try
                // sends 6 and leaves 5 in place.
                candidate.SendFrame(RequestFrame(seq_ + 1, "echo_cmd"));
                if (candidate.ReadFrame(std::max(left, std::chrono::milliseconds(1))).status !=
                    Lumiq::Testing::FrameClient::ReadStatus::Frame) {
                    return false;
                }
                ++seq_;
                client_ = std::move(candidate);
                return true;
            } catch (const std::runtime_error&) {
                return false;  // refused while the previous connection was still being wound up
            }
        },
        bound);
}

void LumiqhostRig::Control(std::string_view actionJson) {
    // Append mode keeps earlier actions, and the stream closes before the call returns, so the
    // action is in the file by then. One action takes one line, so actionJson must contain no line
    // break.
    std::ofstream(controlFile_, std::ios::app) << actionJson << '\n';
}

std::string LumiqhostRig::Send(const std::string& cmd, const std::string& members,
                               std::chrono::milliseconds bound) {
    client_.SendFrame(RequestFrame(++seq_, cmd, members));
    return client_.ReadFrameText(bound);
}

std::shared_ptr<LumiqServerApi::Response::RescanCmdResponse> LumiqhostRig::StartAndRescan() {
    const auto start = Ask<LumiqServerApi::Response::StartCmdResponse>("start_cmd");
    EXPECT_TRUE(start != nullptr &&
                start->CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok);
    auto rescan = Ask<LumiqServerApi::Response::RescanCmdResponse>("rescan_cmd");
    // A readable reply without cameras is still returned, so a non-null result doesn't prove that
    // a camera was found; the test failure records that, and serviceId_ keeps its earlier value.
    if (rescan == nullptr || rescan->CameraInfo() == nullptr || rescan->CameraInfo()->empty()) {
        ADD_FAILURE() << "the rescan found no camera";
        return rescan;
    }
    serviceId_ = rescan->CameraInfo()->front()->Camera()->ServiceId();
    return rescan;
}

bool LumiqhostRig::StartAndOpen() {
    if (StartAndRescan() == nullptr) {
        return false;
    }
    const auto open = Ask<LumiqServerApi::Response::OpenCmdResponse>("open_cmd", Camera(0));
    // Ask has already added a test failure for an unreadable reply, so none is added here.
    if (open == nullptr) {
        return false;
    }
    EXPECT_EQ(open->CmdResult(), LumiqServerApi::Abstraction::Enum::CmdResultType::Ok)
        << open->Message().value_or("");
    return open->CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok;
}

// With a stored ServiceId of 12, camera 1 gives ,"Camera":{"CameraId":1,"ServiceId":12}. Before
// any successful rescan the id is 0.
std::string LumiqhostRig::Camera(std::uint32_t cameraId) const {
    return R"(,"Camera":{"CameraId":)" + std::to_string(cameraId) + R"(,"ServiceId":)" +
           std::to_string(serviceId_) + "}";
}

std::optional<ProcessRunner::ExitStatus> LumiqhostRig::Quit() {
    const auto quit = Ask<LumiqServerApi::Response::QuitCmdResponse>("quit_cmd");
    EXPECT_TRUE(quit != nullptr && quit->CmdResult() == LumiqServerApi::Abstraction::Enum::CmdResultType::Ok);
    // The wait runs even when the reply was wrong, and an empty result is left for the caller to
    // check.
    return process_->WaitForExit(kProcessExitBound);
}

}  // namespace Lumiqhost
