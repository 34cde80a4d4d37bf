// The built Lumiqhost program, started as a user starts it: its settings on the command line, a working
// folder of its own, the simulated cameras from the bundle's Frameworks folder.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testing/FrameClient.hpp"
#include "testing/LoopbackPort.hpp"
#include "testing/ProcessRunner.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost {
namespace {

using Lumiq::Testing::ProcessRunner;
namespace fs = std::filesystem;

constexpr auto kStartBound = std::chrono::seconds(20);
constexpr auto kExitBound = std::chrono::seconds(40);

// The macro has to come from the build; the directory it names holds the bin and Frameworks
// folders used below.
const fs::path kBuildDirectory = LUMIQHOST_BUILD_DIR;

using Lumiq::Testing::FreeLoopbackPort;

// GoogleTest builds a new fixture object for each test, so each one gets a folder_ of its own and
// can't see files another test's process wrote.
class LumiqhostProcessTest : public ::testing::Test {
  protected:
    // A copy of the program's bundle in the test's folder, so parts of it can be left out.
    fs::path CopyBundle(bool withSdk, bool withRunLoop) {
        // The copy keeps bin and Frameworks side by side as in the build directory. Only the
        // frameworks differ from test to test: the program itself is copied in each case.
        const fs::path bundle = folder_.Path() / "bundle";
        fs::create_directories(bundle / "bin");
        fs::copy_file(kBuildDirectory / "bin" / "Lumiqhost", bundle / "bin" / "Lumiqhost");
        fs::create_directories(bundle / "Frameworks");
        if (withSdk) {
            // A framework is a directory tree, and without the recursive option its subdirectories
            // would not be copied in full.
            fs::copy(kBuildDirectory / "Frameworks" / "EDSDK.framework",
                     bundle / "Frameworks" / "EDSDK.framework", fs::copy_options::recursive);
        }
        if (withRunLoop) {
            fs::copy(kBuildDirectory / "Frameworks" / "CoreFoundation.framework",
                     bundle / "Frameworks" / "CoreFoundation.framework", fs::copy_options::recursive);
        }
        return bundle / "bin" / "Lumiqhost";
    }

    // An empty executable path means the program in the build directory; tests that leave a
    // library out pass the path CopyBundle returns.
    std::unique_ptr<ProcessRunner> Start(std::vector<std::string> arguments,
                                         const fs::path& executable = {}) {
        ProcessRunner::Options options;
        options.Executable = executable.empty() ? kBuildDirectory / "bin" / "Lumiqhost" : executable;
        options.Arguments = std::move(arguments);
        options.WorkingDirectory = folder_.Path();
        return std::make_unique<ProcessRunner>(std::move(options));
    }

    // The process runs inside this folder, so the folder has to outlive it. It does, because the
    // tests keep the process in a local variable, which is destroyed before the fixture.
    Lumiq::Testing::TempDirectory folder_;
};

TEST_F(LumiqhostProcessTest, PortThatIsNoNumberEndsTheStartWithAFatalLineOnStandardError) {
    auto process = Start({"--Port", "abc"});
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(1));
    // The process has already ended here, so the line is looked for in the output it left. A port
    // that can't be read as a number is reported on standard error, unlike port 0 in the next
    // test.
    EXPECT_TRUE(process->WaitForLine("[FTL]", kStartBound, ProcessRunner::Stream::Stderr));
    EXPECT_TRUE(process->WaitForLine("'Port'", kStartBound, ProcessRunner::Stream::Stderr));
}

TEST_F(LumiqhostProcessTest, PortZeroInServerModeEndsTheStart) {
    // Zero does read as a number, so it gets past the step that stops "abc" and is refused later,
    // with different lines on the runner's default stream.
    auto process = Start({"--Port", "0"});
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(1));
    EXPECT_TRUE(process->WaitForLine("Application terminated unexpectedly", kStartBound));
    EXPECT_TRUE(process->WaitForLine("Port must be greater than 0", kStartBound));
}

TEST_F(LumiqhostProcessTest, BundleWithoutTheRunLoopLibraryFailsInTheMainLoop) {
    // The SDK is copied and CoreFoundation is left out, so the start gets as far as the main loop
    // before it fails.
    auto process = Start({"--Port", std::to_string(FreeLoopbackPort())}, CopyBundle(true, false));
    EXPECT_TRUE(process->WaitForLine("Error while calling MacOsHelper.CallRunLoop", kStartBound));
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(1));
}

// The ClientSeqId values 1 and 2 come back in the replies, and the quit test compares whole reply
// texts, so a change here has to be made there too.
constexpr std::string_view kEcho =
    R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":1,"Cmd":"echo_cmd","CmdReqData":"ping"})";
constexpr std::string_view kQuit =
    R"({"Type":"CommandRequest","ClientId":"rig","ClientSeqId":2,"Cmd":"quit_cmd","CmdReqData":""})";

// Waits until the server listens, then connects.
Lumiq::Testing::FrameClient ConnectWhenListening(ProcessRunner& process, std::uint16_t port) {
    // An EXPECT, because ASSERT macros return without a value and can't be used in a function that
    // returns a client. After a missed line the connection is still tried.
    EXPECT_TRUE(process.WaitForLine("Starting socket server at port " + std::to_string(port), kStartBound));
    return Lumiq::Testing::FrameClient(port);
}

TEST_F(LumiqhostProcessTest, PortInUseStopsTheServerWithTheSocketError) {
    // The object has to stay alive until the process has tried to listen, since it is what keeps
    // the port occupied.
    Lumiq::Testing::TakenLoopbackPort taken;
    auto process = Start({"--Port", std::to_string(taken.Port())});
    EXPECT_TRUE(
        process->WaitForLine("SocketException occurred while starting the socket server.", kStartBound));
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(1));
}

TEST_F(LumiqhostProcessTest, QuitIsAnsweredThenTheProcessEndsWithZero) {
    const std::uint16_t port = FreeLoopbackPort();
    auto process = Start({"--Port", std::to_string(port)});
    auto client = ConnectWhenListening(*process, port);
    client.SendFrame(kEcho);
    // Comparing the whole text also fixes the member order and rules out extra members, which a
    // search for "CmdResult" would let through.
    EXPECT_EQ(
        client.ReadFrameText(),
        R"({"Type":"CommandResponse","ClientId":"rig","ClientSeqId":1,"Cmd":"echo_cmd","CmdResult":"Ok",)"
        R"("Message":"","CmdResData":"ping"})");
    client.SendFrame(kQuit);
    // The reply is read before the wait for the exit, which shows that quit_cmd is answered and
    // not merely followed by a closed connection.
    EXPECT_EQ(
        client.ReadFrameText(),
        R"({"Type":"CommandResponse","ClientId":"rig","ClientSeqId":2,"Cmd":"quit_cmd","CmdResult":"Ok",)"
        R"("Message":"","CmdResData":""})");
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
}

TEST_F(LumiqhostProcessTest, BundleWithoutTheSdkStartsAndAnswers) {
    const std::uint16_t port = FreeLoopbackPort();
    // The reverse of the run loop test: CoreFoundation is there and the SDK is missing. That must
    // cost no more than a logged line, and the echo below must still be answered.
    auto process = Start({"--Port", std::to_string(port)}, CopyBundle(false, true));
    auto client = ConnectWhenListening(*process, port);
    // Logged by the main loop, which runs beside the socket server: look at every line so far.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&process] {
        const auto lines = process->Lines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("EDSDK library file not found at ") != std::string::npos;
        });
    }));
    client.SendFrame(kEcho);
    EXPECT_NE(client.ReadFrameText().find(R"("CmdResult":"Ok")"), std::string::npos);
    process->SendSignal(SIGTERM);
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    // An exit status of 0 shows that the program handled SIGTERM itself; the signal's default
    // action would end it by the signal, without an exit status.
    EXPECT_TRUE(status->ExitedWith(0));
}

struct SignalCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    int signal;
};

class LumiqhostSignalTest : public LumiqhostProcessTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(LumiqhostSignalTest, SignalStopsInOrderAndExitsZero) {
    auto process = Start({"--Port", std::to_string(FreeLoopbackPort()), "--LogLevel", "Trace"});
    // The signal must not be sent before this line appears, or it could arrive while the program
    // is still starting and the stop order below would not be the one under test.
    ASSERT_TRUE(process->WaitForLine("Application loop running", kStartBound));
    process->SendSignal(GetParam().signal);
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
    const auto lines = process->Lines();
    // Counts lines equal to the whole text, so a prefix or a second cancellation line would fail
    // it; the searches below accept the text anywhere in a line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Application is stopping due to cancellation."), 1);
    // The process has ended and no more output can come, so a bound of zero is enough to look
    // through what there is.
    EXPECT_FALSE(process->WaitForLine("Host terminated unexpectedly.", std::chrono::milliseconds(0)));
    // The SDK shutdown service stops first (while the executor still runs), the executor last of the
    // camera workers, the socket server after all of them.
    const auto position = [&lines](std::string_view text) {
        // Gives the index of the first line containing the text, or lines.size() when no line
        // does.
        return std::find_if(
                   lines.begin(), lines.end(),
                   [text](const std::string& line) { return line.find(text) != std::string::npos; }) -
               lines.begin();
    };
    const auto shutdownStarted = position("Stopping: running EDSDK shutdown before releasing the main loop.");
    const auto downloadsStopped = position("Canon download worker is stopping.");
    const auto eventsStopped = position("CanonEventProcessingWorker is stopping.");
    const auto executorStopped = position("CanonExecutorWorker is stopping.");
    const auto socketStopped = position("Socket server stopped");
    // Needed before the comparisons: in a log of 50 lines a missing "Socket server stopped" would
    // have position 50, which is greater than any real index and would pass as the last to stop.
    for (const auto found :
         {shutdownStarted, downloadsStopped, eventsStopped, executorStopped, socketStopped}) {
        ASSERT_LT(found, static_cast<std::ptrdiff_t>(lines.size()));
    }
    EXPECT_LT(shutdownStarted, downloadsStopped);
    EXPECT_LT(downloadsStopped, eventsStopped);
    EXPECT_LT(eventsStopped, executorStopped);
    EXPECT_LT(executorStopped, socketStopped);
}

// The name function gives tests ending in /Interrupt and /Terminate instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Signals, LumiqhostSignalTest,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LumiqhostProcessTest, RunModeThatNamesNoModeRunsTheCameraLayerWithoutFrontEnd) {
    const std::uint16_t port = FreeLoopbackPort();
    auto process = Start({"--Port", std::to_string(port), "--RunMode", "7", "--LogLevel", "Trace"});
    ASSERT_TRUE(process->WaitForLine("Application loop running", kStartBound));
    // Nothing listens: the port can be taken by someone else.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port goes on the wire with its high byte first: 8080 is 0x1F90 and must be stored as the
    // bytes 1F 90, whatever the machine's own order.
    address.sin_port = htons(port);
    EXPECT_NE(::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(probe);
    // Without a socket server there is no connection to send quit_cmd over, so the process is
    // ended by a signal.
    process->SendSignal(SIGTERM);
    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(0));
}

}  // namespace
}  // namespace Lumiqhost
