// The built Lumiqhost with its interactive console, fed through a pipe as an operator types: help and
// refused lines, then start, rescan, open and a take that lands a file; the end of the input; a stop by
// signal; and the socket server that goes on beside a console whose input has ended.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/FrameClient.hpp"
#include "testing/LoopbackPort.hpp"
#include "testing/ProcessRunner.hpp"
#include "testing/ProcessStats.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost {
namespace {

using Lumiq::Testing::ProcessRunner;
using Lumiq::Testing::ProcessStats;
namespace fs = std::filesystem;

constexpr auto kStartBound = std::chrono::seconds(20);
constexpr auto kCommandBound = std::chrono::seconds(30);
constexpr auto kExitBound = std::chrono::seconds(40);
const fs::path kBuildDirectory = LUMIQHOST_BUILD_DIR;
constexpr std::string_view kConsole = "Lumiqhost.InterActive.";
constexpr std::string_view kInputClosed = "Standard input closed; interactive console stopped.";
constexpr std::string_view kStoppedByCancellation = "Application is stopping due to cancellation.";

class LumiqhostConsoleTest : public testing::Test {
  protected:
    std::unique_ptr<ProcessRunner> Start(std::vector<std::string> arguments) {
        ProcessRunner::Options options;
        options.Executable = kBuildDirectory / "bin" / "Lumiqhost";
        options.Arguments = std::move(arguments);
        options.WorkingDirectory = folder_.Path();
        options.Environment = {{"EDSDK_SIM_STRICT", "1"}};
        auto process = std::make_unique<ProcessRunner>(std::move(options));
        if (!process->WaitForLine("Starting Interactive Console...", kStartBound)) {
            ADD_FAILURE() << "the console did not start";
        }
        return process;
    }

    // The next console line (of the console's own classes) that contains `text`.
    static std::optional<std::string> ConsoleLine(ProcessRunner& process, const std::string& text,
                                                  std::chrono::nanoseconds bound = kCommandBound) {
        return process.WaitForLine(
            [&](const std::string& line) {
                return line.find(kConsole) != std::string::npos && line.find(text) != std::string::npos;
            },
            bound);
    }

    static std::size_t CountLines(const ProcessRunner& process, std::string_view text) {
        const std::vector<std::string> lines = process.Lines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    // The index of the first output line so far that contains `text`; the number of lines when none does.
    static std::size_t FirstLineWith(const ProcessRunner& process, std::string_view text) {
        const std::vector<std::string> lines = process.Lines();
        return static_cast<std::size_t>(
            std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; }) -
            lines.begin());
    }

    // The finished pictures (".part" files excepted) under the camera folders of the working folder.
    std::vector<fs::path> Pictures() const {
        std::vector<fs::path> pictures;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.Path(), error)) {
            if (entry.is_regular_file() && entry.path().extension() == ".JPG") {
                pictures.push_back(entry.path());
            }
        }
        return pictures;
    }

    Lumiq::Testing::TempDirectory folder_;
};

TEST_F(LumiqhostConsoleTest, TypedCommandsRunThroughThePipelineAndATakeLandsItsFile) {
    auto process = Start({"--RunMode", "0"});
    process->WriteLine("help");
    // The listing is one log line of many output lines.
    EXPECT_TRUE(ConsoleLine(*process, "[INF] Lumiqhost.InterActive.InterActiveCommandExecutor: "));
    EXPECT_TRUE(process->WaitForLine("Available commands:"));
    EXPECT_TRUE(process->WaitForLine("[volumelist|volume_list] <cameraIndex> {default = 0} get volume list"));
    process->WriteLine("open x");
    EXPECT_TRUE(ConsoleLine(
        *process, "[ERR] Lumiqhost.InterActive.Command.OpenInterActiveCommand: Invalid camera index: x."));
    process->WriteLine("take 0");
    EXPECT_TRUE(ConsoleLine(*process, "Camera with index 0 not found in the camera list."));
    process->WriteLine("fastshot 0");
    EXPECT_TRUE(ConsoleLine(*process, "Invalid fastshot arguments."));
    process->WriteLine("info now");
    EXPECT_TRUE(ConsoleLine(*process, "Invalid command string: info now"));
    process->WriteLine("info");
    EXPECT_TRUE(ConsoleLine(*process, "Command info executed with result: Error"));

    process->WriteLine("start");
    EXPECT_TRUE(ConsoleLine(*process, "Command start executed with result: Ok"));
    process->WriteLine("RESCAN");
    EXPECT_TRUE(ConsoleLine(*process, "Rescan result:"));
    EXPECT_TRUE(process->WaitForLine(R"("CameraDescription": "SIM Camera A")"));
    EXPECT_TRUE(ConsoleLine(*process, "Command RESCAN executed with result: Ok"));
    process->WriteLine("open");
    EXPECT_TRUE(ConsoleLine(*process, "Command open executed with result: Ok"));
    process->WriteLine("take");
    EXPECT_TRUE(ConsoleLine(*process, "Command take executed with result: Ok"));
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return !Pictures().empty(); }, kCommandBound));
    const std::vector<fs::path> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1U);
    EXPECT_EQ(pictures[0].parent_path().parent_path(), folder_.Path());
    EXPECT_EQ(pictures[0].parent_path().filename().string().rfind("cam_", 0), 0U) << pictures[0];
    EXPECT_GT(fs::file_size(pictures[0]), 0U);

    process->WriteLine("quit");
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    EXPECT_EQ(CountLines(*process, "Stopping signal received, exiting Interactive Console."), 1U);
    EXPECT_EQ(CountLines(*process, kStoppedByCancellation), 1U);
}

// With its input at the end the console says so once and its thread is gone, so the idle process uses
// next to no CPU; the host runs on until a signal stops it.
TEST_F(LumiqhostConsoleTest, EndOfInputEndsOnlyTheConsoleAndSigtermStopsTheHost) {
    auto process = Start({"--RunMode", "0"});
    process->CloseStdin();
    ASSERT_TRUE(ConsoleLine(*process, std::string(kInputClosed)));
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] {
        const std::vector<std::string> names = ProcessStats::ThreadNames(process->Pid());
        return std::none_of(names.begin(), names.end(),
                            [](const std::string& name) { return name.rfind("InterActive", 0) == 0; });
    }));

    // A measuring window, not a wait for an event: a reader spinning on the ended input would use the
    // whole second.
    const auto before = ProcessStats::CpuTime(process->Pid());
    const auto wall = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto used = ProcessStats::CpuTime(process->Pid()) - before;
    const auto elapsed = std::chrono::steady_clock::now() - wall;
    EXPECT_LT(used, elapsed / 4) << "CPU time used while idle: "
                                 << std::chrono::duration_cast<std::chrono::milliseconds>(used).count()
                                 << " ms";

    process->SendSignal(SIGTERM);
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    EXPECT_EQ(CountLines(*process, kInputClosed), 1U);
    EXPECT_EQ(CountLines(*process, kStoppedByCancellation), 1U);
    EXPECT_EQ(CountLines(*process, "Stopping signal received, exiting Interactive Console."), 0U);
}

TEST_F(LumiqhostConsoleTest, TheSocketServerStillAnswersAfterTheConsoleInputEnded) {
    const std::uint16_t port = Lumiq::Testing::FreeLoopbackPort();
    auto process = Start({"--RunMode", "2", "--Port", std::to_string(port)});
    // The socket server's start line comes before the console's, which Start waited for.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil(
        [&] { return CountLines(*process, "Starting socket server at port " + std::to_string(port)) == 1; },
        kStartBound));
    process->CloseStdin();
    ASSERT_TRUE(ConsoleLine(*process, std::string(kInputClosed)));

    Lumiq::Testing::FrameClient client(port);
    client.SendFrame(
        R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":1,"Cmd":"echo_cmd","CmdReqData":"ping"})");
    const std::string echo = client.ReadFrameText(std::chrono::seconds(10));
    EXPECT_NE(echo.find(R"("ClientSeqId":1,"Cmd":"echo_cmd","CmdResult":"Ok")"), std::string::npos) << echo;
    EXPECT_NE(echo.find(R"("CmdResData":"ping")"), std::string::npos) << echo;

    client.SendFrame(
        R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":2,"Cmd":"quit_cmd","CmdReqData":""})");
    EXPECT_NE(client.ReadFrameText(std::chrono::seconds(10)).find(R"("CmdResult":"Ok")"), std::string::npos);
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    EXPECT_EQ(CountLines(*process, kInputClosed), 1U);
}

// The socket server is bound and listening before the console starts: in every run the socket server's
// start line comes before the console's, and a single connection attempt made once the console's line
// is out is served. Started many times over, since an order left to chance goes wrong only now and then.
TEST_F(LumiqhostConsoleTest, SocketServerListensBeforeTheConsoleStartsInEveryRun) {
    constexpr int kRuns = 20;
    for (int run = 1; run <= kRuns && !HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::uint16_t port = Lumiq::Testing::FreeLoopbackPort();
        auto process = Start({"--RunMode", "2", "--Port", std::to_string(port)});
        std::optional<Lumiq::Testing::FrameClient> client;
        try {
            client.emplace(port, std::chrono::milliseconds(0));  // one attempt, no retry
        } catch (const std::runtime_error& refused) {
            ADD_FAILURE() << "nothing listened when the console started: " << refused.what();
        }
        const std::size_t socketLine =
            FirstLineWith(*process, "Starting socket server at port " + std::to_string(port));
        const std::size_t consoleLine = FirstLineWith(*process, "Starting Interactive Console...");
        EXPECT_LT(socketLine, consoleLine);
        EXPECT_LT(consoleLine, process->Lines().size());
        if (client) {
            client->SendFrame(R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":1,)"
                              R"("Cmd":"quit_cmd","CmdReqData":""})");
            const std::string quit = client->ReadFrameText(std::chrono::seconds(10));
            EXPECT_NE(quit.find(R"("CmdResult":"Ok")"), std::string::npos) << quit;
        } else {
            process->SendSignal(SIGTERM);
        }
        const auto status = process->WaitForExit(kExitBound);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->ExitedWith(0));
    }
}

}  // namespace
}  // namespace Lumiqhost
