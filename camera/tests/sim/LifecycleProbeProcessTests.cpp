/*
 * Runs the lifecycle probe executable as a child process and judges it from outside, by its exit
 * status and its log, because a process that ends by SIGABRT would take the test runner with it.
 * StartProbe hands over the arguments and, through the environment, a simulator scenario with one
 * camera. The tests wait for the exit, collect the log lines and compare the positions that
 * IndexOf finds. One test hangs an SDK call under two grace periods, the other follows an orderly
 * stop.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "camera/testing/CameraSimHarness.hpp"
#include "testing/ProcessRunner.hpp"

namespace Lumiqhost::Canon {
namespace {

using Canon::Testing::CameraSimHarness;
using namespace std::chrono_literals;
using Lumiq::Testing::ProcessRunner;

// Ends right before the duration, which differs from run to run, so the text is usable only for a
// substring search.
constexpr const char* kReasonStart = "EDSDK watchdog: operation 'RescanAsync' has been executing for ";

// `faults` is a JSON array of simulator faults; "[]" runs the scenario without one.
ProcessRunner StartProbe(std::vector<std::string> arguments, const std::string& faults) {
    return ProcessRunner(ProcessRunner::Options{
        .Executable = LUMIQ_LIFECYCLE_PROBE_PATH,
        .Arguments = std::move(arguments),
        .Environment = {{"LUMIQ_PROBE_SCENARIO", CameraSimHarness::Scenario(1, faults)}},
        .WorkingDirectory = {},
    });
}

// The index of the first line containing `text`, or none.
std::optional<std::size_t> IndexOf(const std::vector<std::string>& lines, const std::string& text) {
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.find(text) != std::string::npos; });
    return found == lines.end() ? std::nullopt : std::optional<std::size_t>(found - lines.begin());
}

// With a grace of "0" the process is expected to abort without asking the application to stop, so
// neither of the two grace messages may appear.
struct AbortCase {
    const char* name;
    const char* graceSeconds;
    bool expectsStopRequest;
};

class WatchdogAbortProcessTest : public ::testing::TestWithParam<AbortCase> {};

TEST_P(WatchdogAbortProcessTest, AHungSdkCallEndsTheProcessBySigabrtWithTheReasonFlushed) {
    ProcessRunner probe =
        StartProbe({"hang", GetParam().graceSeconds}, R"([{"fn": "EdsGetCameraList", "hang": true}])");
    // The clock starts only after this line has been seen, which keeps process start and SDK
    // initialisation out of the measured time.
    ASSERT_TRUE(probe.WaitForLine("probe: rescanning").has_value());
    const auto rescanStarted = std::chrono::steady_clock::now();

    // Limit 1 s + check interval 0.1 s + grace (at most 1 s) + a margin for the log flush and a slow build.
    const auto exit = probe.WaitForExit(6s);
    const auto elapsed = std::chrono::steady_clock::now() - rescanStarted;

    // Empty when the probe did not end within the 6 s; the checks below dereference it, hence
    // ASSERT.
    ASSERT_TRUE(exit.has_value());
    EXPECT_TRUE(exit->KilledBy(SIGABRT));
    EXPECT_LT(elapsed, 6s);
    const std::vector<std::string> log = probe.Lines();
    const auto reason = IndexOf(log, kReasonStart);
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(log[*reason].find("[FTL]"), std::string::npos) << log[*reason];
    const auto requesting =
        IndexOf(log, "Requesting application shutdown before aborting, waiting up to 1s.");
    const auto notStopped = IndexOf(log, "Application did not stop within 1s. Aborting the process now.");
    if (GetParam().expectsStopRequest) {
        ASSERT_TRUE(requesting.has_value());
        ASSERT_TRUE(notStopped.has_value());
        // Positions in the captured log stand for time: reason, then stop request, then the end of
        // the grace period.
        EXPECT_LT(*reason, *requesting);
        EXPECT_LT(*requesting, *notStopped);
    } else {
        EXPECT_FALSE(requesting.has_value());
        EXPECT_FALSE(notStopped.has_value());
    }
    EXPECT_TRUE(IndexOf(probe.Lines(ProcessRunner::Stream::Stderr), kReasonStart).has_value());
}

INSTANTIATE_TEST_SUITE_P(Grace, WatchdogAbortProcessTest,
                         ::testing::Values(AbortCase{"OneSecond", "1", true}, AbortCase{"None", "0", false}),
                         [](const ::testing::TestParamInfo<AbortCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(HostStopOrderProcessTest, TheShutdownServiceStopsFirstAndTheMainLoopEndsOnlyAfterItsRelease) {
    ProcessRunner probe = StartProbe({"stop"}, "[]");

    const auto exit = probe.WaitForExit();

    ASSERT_TRUE(exit.has_value());
    EXPECT_TRUE(exit->ExitedWith(0));
    const std::vector<std::string> log = probe.Lines();
    const auto completed = IndexOf(log, "EDSDK shutdown sequence (HostShutdown) completed in ");
    const auto released = IndexOf(log, "EDSDK shutdown completed after ");
    const auto mainLoopStopped = IndexOf(log, "Main loop stopped.");
    const auto executorStopped = IndexOf(log, "CanonExecutorWorker is canceled.");
    // Tests presence, not position: a line found at index 0 still counts as found.
    ASSERT_TRUE(completed && released && mainLoopStopped && executorStopped);
    EXPECT_LT(*completed, *released);
    // Main loop and executor must both follow the release; their order relative to each other is
    // left open.
    EXPECT_LT(*released, *mainLoopStopped);
    EXPECT_LT(*released, *executorStopped);
}

}  // namespace
}  // namespace Lumiqhost::Canon
