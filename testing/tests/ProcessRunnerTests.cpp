#include "testing/ProcessRunner.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include "testing/TempDirectory.hpp"

namespace Lumiq::Testing {
namespace {

ProcessRunner Shell(const std::string& script, ProcessRunner::Options options = {}) {
    options.Executable = "/bin/sh";
    options.Arguments = {"-c", script};
    return ProcessRunner(std::move(options));
}

TEST(ProcessRunner, FeedsInputAndReadsBothStreamsAndTheExitCode) {
    TempDirectory folder;
    ProcessRunner::Options options;
    options.Environment = {{"RUNNER_GREETING", "hello"}};
    options.WorkingDirectory = folder.Path();
    ProcessRunner child = Shell(
        "read line; echo \"$RUNNER_GREETING $line\"; pwd; echo oops >&2; printf 'no end'; cat >/dev/null; "
        "exit 3",
        std::move(options));

    child.WriteLine("world");
    ASSERT_EQ(child.WaitForLine("hello"), "hello world");
    EXPECT_EQ(child.WaitForLine("oops", kWaitBound, ProcessRunner::Stream::Stderr), "oops");
    child.CloseStdin();
    const auto status = child.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->ExitedWith(3));
    EXPECT_EQ(child.Lines(), (std::vector<std::string>{"hello world", folder.Path().string(), "no end"}));
}

TEST(ProcessRunner, AWaitConsumesItsLineAndEndsWhenTheStreamDoes) {
    ProcessRunner child = Shell("echo step; echo step; echo done");
    EXPECT_EQ(child.WaitForLine("step"), "step");
    EXPECT_EQ(child.WaitForLine([](const std::string& line) { return line == "step"; }), "step");
    EXPECT_EQ(child.WaitForLine("step"), std::nullopt);  // only "done" is left, then the end
    EXPECT_TRUE(child.WaitForExit()->ExitedWith(0));
}

TEST(ProcessRunner, SignalsByPidAndReportsTheSignal) {
    ProcessRunner child = Shell("echo ready; exec sleep 30");
    ASSERT_TRUE(child.WaitForLine("ready"));
    EXPECT_EQ(child.WaitForExit(std::chrono::milliseconds(1)), std::nullopt);
    child.SendSignal(SIGTERM);
    const auto status = child.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->KilledBy(SIGTERM));
}

TEST(ProcessRunner, TheDestructorKillsAChildStillRunning) {
    pid_t pid = 0;
    {
        ProcessRunner child = Shell("exec sleep 30");
        pid = child.Pid();
    }
    EXPECT_NE(::kill(pid, 0), 0);  // reaped: the pid is gone
}

TEST(ProcessRunner, AMissingExecutableFailsTheStart) {
    ProcessRunner::Options options;
    options.Executable = "/nonexistent/program";
    EXPECT_THROW(ProcessRunner{std::move(options)}, std::runtime_error);
}

}  // namespace
}  // namespace Lumiq::Testing
