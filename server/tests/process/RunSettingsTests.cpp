// tools/run says which run mode and port Lumiqhost will use before it starts it; tools/run-settings
// works that out from the same sources as Lumiqhost. Each case gives both the same arguments,
// environment and settings files, in a folder of their own, and compares what the script prints with
// what the started program does.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "testing/LoopbackPort.hpp"
#include "testing/ProcessRunner.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost {
namespace {

using Lumiq::Testing::ProcessRunner;
namespace fs = std::filesystem;

// Each case runs two child processes from one set of inputs. SetUp picks a port, writes the
// settings files, and ScriptLine and ProgramLines then go through Start, so both processes get
// identical substituted arguments and environment. The test body runs the script to its end, stops
// the program once it has logged its mode's line, and checks both outputs against the expected
// mode and port. Those expectations come from the table, so the two agreeing with each other is
// not enough to pass.
constexpr auto kBound = std::chrono::seconds(30);
const fs::path kBuildDirectory = LUMIQHOST_BUILD_DIR;
const fs::path kSourceDirectory = LUMIQ_SOURCE_DIR;
// The trailing space matters: the test takes what follows this text as the port and compares it
// whole.
constexpr std::string_view kSocketLine = "Starting socket server at port ";

// "{port}" in a case's texts stands for the port the case expects, "{other}" for one it must not use.
struct SettingsCase {
    // Also the suffix of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // Passed on in this order, which the row with a repeated port key depends on.
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::pair<std::string, std::string>> files;  // name, content in the working folder
    // For the socket modes it stops at the port's colon and the port is checked apart. The words
    // "socket server" in it also choose which checks the test makes.
    std::string expectedMode;                                // the script's "RunMode <n> (...)" text
    std::string modeLine;  // a line Lumiqhost logs in that mode once its front ends have started
};

// With port 5000 and other 5001, the text {"Port": {other}} becomes {"Port": 5001}. A text without
// placeholders comes back unchanged.
std::string Substituted(std::string text, const std::string& port, const std::string& other) {
    // The first pair spells out its type so that the list's element type can be deduced; the
    // second pair then takes it.
    for (auto [from, to] : {std::pair<std::string, std::string>{"{port}", port}, {"{other}", other}}) {
        // The search goes on behind the inserted text, so a replacement is not itself searched for
        // placeholders.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

class RunSettingsTest : public ::testing::TestWithParam<SettingsCase> {
  protected:
    void SetUp() override {
        // Must come before the files are written, since their contents may name either port.
        port_ = std::to_string(Lumiq::Testing::FreeLoopbackPort());
        // A neighbour of the port that stays in range: 5000 gives 5001, and 65535 gives 65534.
        other_ = std::to_string(std::stoi(port_) == 65535 ? 65534 : std::stoi(port_) + 1);
        for (const auto& [name, content] : GetParam().files) {
            // The temporary stream closes at the end of the statement, so the content is written
            // out before a process starts.
            std::ofstream(folder_.Path() / name) << Substituted(content, port_, other_);
        }
    }

    // Builds its options afresh for each process; the caller owns the runner it gets back.
    std::unique_ptr<ProcessRunner> Start(const fs::path& executable) {
        ProcessRunner::Options options;
        options.Executable = executable;
        for (const std::string& argument : GetParam().arguments) {
            options.Arguments.push_back(Substituted(argument, port_, other_));
        }
        for (const auto& [name, value] : GetParam().environment) {
            // Only the value is substituted. The name goes out in the row's own letter case, which
            // is part of what the rows try.
            options.Environment.emplace_back(name, Substituted(value, port_, other_));
        }
        options.WorkingDirectory = folder_.Path();
        return std::make_unique<ProcessRunner>(std::move(options));
    }

    // What the script prints, and that it ends.
    std::string ScriptLine() {
        // The script is waited for twice, for its line and for its exit, each with the full bound.
        auto script = Start(kSourceDirectory / "tools" / "run-settings");
        std::optional<std::string> line = script->WaitForLine("Lumiqhost: ", kBound);
        auto exit = script->WaitForExit(kBound);
        EXPECT_TRUE(exit.has_value() && exit->ExitedWith(0));
        return line.value_or("(no line)");
    }

    // The lines Lumiqhost logged until its mode's line, then stops it with SIGTERM.
    std::vector<std::string> ProgramLines() {
        auto program = Start(kBuildDirectory / "bin" / "Lumiqhost");
        // The signal must wait for this line; sent earlier, it could stop the program before its
        // front ends are up.
        EXPECT_TRUE(program->WaitForLine(GetParam().modeLine, kBound).has_value()) << GetParam().modeLine;
        program->SendSignal(SIGTERM);
        // Only the end itself is required here; the exit code is not compared, unlike the
        // script's.
        EXPECT_TRUE(program->WaitForExit(kBound).has_value());
        // Read after the exit, so a socket line logged later than the mode's line can still be
        // counted.
        return program->Lines();
    }

    Lumiq::Testing::TempDirectory folder_;
    std::string port_;
    std::string other_;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingsCase.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<SettingsCase>& info) {
    return info.param.name;
}

TEST_P(RunSettingsTest, TheScriptSaysTheRunModeAndPortLumiqhostUses) {
    const std::string line = ScriptLine();
    EXPECT_NE(line.find("RunMode " + GetParam().expectedMode), std::string::npos) << line;
    std::vector<std::string> socketLines;
    for (const std::string& logged : ProgramLines()) {
        if (logged.find(kSocketLine) != std::string::npos) {
            // A log line ending in "port 5000" yields "5000"; whatever precedes the text, such as
            // a log prefix, is dropped.
            socketLines.push_back(logged.substr(logged.find(kSocketLine) + kSocketLine.size()));
        }
    }
    if (GetParam().expectedMode.find("socket server") == std::string::npos) {
        // The streamed operand is evaluated only when the check fails, and then the list has a
        // first element.
        EXPECT_TRUE(socketLines.empty()) << socketLines.front();
        EXPECT_NE(line.find("no socket"), std::string::npos) << line;
        EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
        return;
    }
    // Fatal because the next check reads the first element; a second start of the server would
    // fail here as well.
    ASSERT_EQ(socketLines.size(), 1u);
    EXPECT_EQ(socketLines[0], port_);
    // The closing parenthesis pins the port's end, so 5000 does not match a printed 50001.
    EXPECT_NE(line.find("127.0.0.1:" + port_ + ")"), std::string::npos) << line;
}

constexpr const char* kServer = "1 (socket server on 127.0.0.1:";
constexpr const char* kBoth = "2 (interactive console and socket server on 127.0.0.1:";
constexpr const char* kSocketStarted = "Starting socket server at port";
constexpr const char* kConsoleStarted = "Starting Interactive Console...";
constexpr const char* kDiagnosticsStarted = "Initializing application in diagnostics mode...";

// Where two sources compete, the one that must lose carries "{other}", so a wrong precedence shows
// up as a wrong port. ConsoleOnly passes a port and still expects no socket.
INSTANTIATE_TEST_SUITE_P(
    EverySource, RunSettingsTest,
    ::testing::Values(
        SettingsCase{"KeyAndValue", {"--Port", "{port}"}, {}, {}, kServer, kSocketStarted},
        SettingsCase{"KeyEqualsValueInOtherCase", {"--port={port}"}, {}, {}, kServer, kSocketStarted},
        SettingsCase{"SlashKey", {"/PORT", "{port}"}, {}, {}, kServer, kSocketStarted},
        SettingsCase{"BareKeyEqualsValue", {"Port={port}"}, {}, {}, kServer, kSocketStarted},
        SettingsCase{
            "LaterArgumentWins", {"--Port", "{other}", "--Port={port}"}, {}, {}, kServer, kSocketStarted},
        SettingsCase{"EnvironmentOverSettingsFile",
                     {},
                     {{"port", "{port}"}},
                     {{"appsettings.json", R"({"Port": {other}})"}},
                     kServer,
                     kSocketStarted},
        SettingsCase{"ArgumentOverEnvironment",
                     {"--Port", "{port}"},
                     {{"PORT", "{other}"}},
                     {},
                     kServer,
                     kSocketStarted},
        SettingsCase{
            "SettingsFileWithCommentsAndTrailingComma",
            {},
            {},
            {{"appsettings.json", "{\n  // the rig's port\n  \"port\": \"{port}\", /* text */\n}\n"}},
            kServer,
            kSocketStarted},
        SettingsCase{
            "EnvironmentFileNamedByTheVariable",
            {},
            {{"LUMIQHOST_ENVIRONMENT", "Rig"}},
            {{"appsettings.json", R"({"Port": {other}})"}, {"appsettings.Rig.json", R"({"Port": {port}})"}},
            kServer,
            kSocketStarted},
        SettingsCase{
            "EnvironmentFileNamedOnTheCommandLine",
            {"--environment", "Rig"},
            {},
            {{"appsettings.json", R"({"Port": {other}})"}, {"appsettings.Rig.json", R"({"Port": {port}})"}},
            kServer,
            kSocketStarted},
        SettingsCase{"RunModeByNameInTheSettingsFile",
                     {},
                     {},
                     {{"appsettings.json", R"({"runmode": "serverinteractive", "Port": {port}})"}},
                     kBoth,
                     kConsoleStarted},
        SettingsCase{"ConsoleOnly",
                     {"--RunMode", "0", "--Port", "{port}"},
                     {},
                     {},
                     "0 (interactive console only",
                     kConsoleStarted},
        SettingsCase{"Diagnostics", {"--RunMode=Diagnostics"}, {}, {}, "3 (diagnostics", kDiagnosticsStarted},
        SettingsCase{
            "DiagnosticsRepl", {}, {{"RUNMODE", "4"}}, {}, "4 (diagnostics REPL", kDiagnosticsStarted}),
    CaseName);

}  // namespace
}  // namespace Lumiqhost
