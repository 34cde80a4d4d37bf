// The built Lumiqhost in run mode 4 over the simulated cameras, driven through its standard input and
// output as a person at a terminal or a test rig drives it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/util/TextLineReader.hpp"
#include "diagnostics/engine/tests/process/DiagnosticsProcess.hpp"
#include "testing/ProcessRunner.hpp"
#include "testing/SocketFile.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Diagnostics {
namespace {

using Lumiq::Testing::ProcessRunner;
namespace fs = std::filesystem;

const std::string kArrow = "\xE2\x86\x90 ";

class ReplProcessTest : public ::testing::Test {
  protected:
    std::unique_ptr<ProcessRunner> Start(std::vector<std::string> arguments) {
        return StartLumiqhost(std::move(arguments), folder_.Path());
    }

    fs::path WriteScript(const std::string& name, const std::string& text) {
        fs::path path = folder_.Path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The next stdout line holding `text`, or a failure naming it.
    static std::string Expect(ProcessRunner& process, const std::string& text) {
        const auto line = process.WaitForLine(text, kAnswerBound);
        EXPECT_TRUE(line.has_value()) << "no line with: " << text;
        return line.value_or("");
    }

    static std::size_t CountLines(const ProcessRunner& process, const std::string& text) {
        std::size_t count = 0;
        for (const auto& line : process.Lines()) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    Lumiq::Testing::TempDirectory folder_;
};

TEST_F(ReplProcessTest, InteractiveSessionThroughPipes) {
    const fs::path replScript = WriteScript("steps.repl", "# warm-up\nping\n:raw off\n");
    const fs::path jsonlScript = WriteScript("steps.jsonl", "{\"id\":\"s2\",\"method\":\"ping\"}\n");
    const Lumiq::Testing::SocketFile unreadable(folder_.Path() / "sock.repl");
    auto process = Start({"--RunMode=4"});

    Expect(*process, "Lumiq Diagnostics REPL");
    Expect(*process, "Cameras: 1 detected, active=index 0 (\"SIM Camera A\")");
    Expect(*process, "Type :help for commands. EOF / Ctrl-D / :quit to exit.");

    process->WriteLine("pnig");
    EXPECT_EQ(Expect(*process, "unknown_method 'pnig'"),
              "diag> [repl] error: unknown_method 'pnig' \xE2\x80\x94 did you mean: 'ping'?");

    // Answers in the pretty form: the header, then the JSON indented by two. Index given twice: the
    // handler takes the last (the simulator has one camera, so index 1 would fail).
    process->WriteLine("select_camera 1 index=0");
    EXPECT_TRUE(Expect(*process, kArrow + "response  id=repl_1  ok=true").starts_with("diag> " + kArrow));
    EXPECT_EQ(process->WaitForLine([](const std::string& line) { return line == "{"; }, kAnswerBound), "{");
    Expect(*process, "  \"id\": \"repl_1\",");
    Expect(*process, "    \"activeCameraIndex\": 0,");
    process->WriteLine("{\"id\":\"j1\",\"method\":\"ping\"}");
    Expect(*process, kArrow + "response  id=j1  ok=true");
    Expect(*process, "  \"id\": \"j1\",");
    process->WriteLine("get_storage_info");
    Expect(*process, kArrow + "response  id=repl_2  ok=true");
    Expect(*process, "  \"id\": \"repl_2\",");

    process->WriteLine(":raw on");
    Expect(*process, "[repl] raw output ON");
    process->WriteLine("ping");
    Expect(*process, "API:{\"id\":\"repl_3\"");

    process->WriteLine(":script " + replScript.string());
    Expect(*process, "API:{\"id\":\"repl_4\"");
    Expect(*process, "[repl] warning: meta-command ignored in script at line 3: :raw off");
    Expect(*process, "[repl] script finished.");
    process->WriteLine(":script \"" + jsonlScript.string() + "\"");
    Expect(*process, "API:{\"id\":\"s2\"");
    Expect(*process, "[repl] script finished.");

    // A script that cannot be read is reported, and the session goes on.
    process->WriteLine(":script " + (folder_.Path() / "sock.repl").string());
    Expect(*process, "[repl] error: cannot read script: " + (folder_.Path() / "sock.repl").string() +
                         ": No such device or address");
    process->WriteLine(":status");
    Expect(*process, "Active camera: index=0 model=\"SIM Camera A\" port=\"sim-");
    Expect(*process, "Last dispatch: id=s2 method=ping elapsed=");
    Expect(*process, "Raw output:    on");
    Expect(*process, "Commands run:  6");

    process->CloseStdin();
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    EXPECT_EQ(CountLines(*process, "\"id\":\"repl_3\""), 1u);
    EXPECT_EQ(CountLines(*process, "[repl] script finished."), 2u);
}

TEST_F(ReplProcessTest, HistoryKeepsTheLast500LinesAndQuitEndsTheProcess) {
    auto process = Start({"--RunMode=4"});
    Expect(*process, "Type :help for commands.");
    std::string lines;
    for (int i = 1; i <= 500; ++i) {
        lines += "# note " + std::to_string(i) + "\n";
    }
    process->Write(lines + "   \n:history\n");
    Expect(*process, "     1  # note 2");
    Expect(*process, "   499  # note 500");
    Expect(*process, "   500  :history");
    process->WriteLine(":quit");
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
}

// A line over the console's limit costs only that line: an error line, then the next line is answered
// with the first request number.
TEST_F(ReplProcessTest, OverlongLineIsSkippedAndTheSessionGoesOn) {
    auto process = Start({"--RunMode=4"});
    Expect(*process, "Type :help for commands.");
    process->Write(std::string(Utils::TextLineReader::kMaxLineBytes + 1, 'a') + "\nping\n");
    EXPECT_EQ(Expect(*process, "longer than the limit"),
              "diag> [repl] error: The input line is longer than the limit and was skipped.");
    Expect(*process, kArrow + "response  id=repl_1  ok=true");
    process->CloseStdin();
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
}

// Some shells and editors put a UTF-8 byte-order mark before the first byte they send.
TEST_F(ReplProcessTest, ByteOrderMarkBeforeTheFirstTypedLineIsSkipped) {
    auto process = Start({"--RunMode=4"});
    Expect(*process, "Type :help for commands.");
    process->Write("\xEF\xBB\xBFping\n");
    Expect(*process, kArrow + "response  id=repl_1  ok=true");
    EXPECT_EQ(CountLines(*process, "unknown_method"), 0u);
    process->CloseStdin();
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
}

// The stop that the shutdown method asks for ends the read waiting at the next prompt.
TEST_F(ReplProcessTest, ShutdownMethodEndsTheSessionWhileItWaitsForInput) {
    auto process = Start({"--RunMode=4"});
    Expect(*process, "Type :help for commands.");
    process->WriteLine("shutdown");
    Expect(*process, kArrow + "response  id=repl_1  ok=true");
    const auto status = process->WaitForExit(kExitBound);  // standard input stays open
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
}

TEST_F(ReplProcessTest, ScriptPathRunsRawWithoutBannerAndEndsTheProcess) {
    const fs::path script = WriteScript("rig.repl", "ping\n:raw off\nselect_camera 0\n");
    auto process = Start({"--RunMode=4", "--ScriptPath=" + script.string()});
    Expect(*process, "API:{\"id\":\"repl_1\"");
    Expect(*process, "[repl] warning: meta-command ignored in script at line 2: :raw off");
    Expect(*process, "API:{\"id\":\"repl_2\"");
    Expect(*process, "[repl] script finished.");
    const auto status = process->WaitForExit(kExitBound);  // standard input stays open
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    EXPECT_EQ(CountLines(*process, "Lumiq Diagnostics REPL"), 0u);
    EXPECT_EQ(CountLines(*process, "diag> "), 0u);
    EXPECT_EQ(CountLines(*process, kArrow), 0u);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics
