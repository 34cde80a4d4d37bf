// The environment variables, checked in a fresh child process (the simulated world is
// read once per process): scenario file, call log, control file, strict mode.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "simulator/tests/SimHarness.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

// Runs the test program again as a child with chosen environment variables, because a process
// reads its simulated world only once. The tests come in pairs: the parent half calls RunChild and
// judges the wait status and the log, while the child half does the SDK work and skips itself in a
// normal run. InChild tells the halves apart by a marker variable that RunChild adds, which also
// keeps a child from spawning children of its own.
extern char** environ;

namespace Lumiq::Sim {
namespace {

// Only the presence of the variable counts, not its value.
bool InChild() {
    return std::getenv("LUMIQ_SIM_TEST_CHILD") != nullptr;
}

// Runs this test program again with one test selected and extra environment; gives the wait status.
int RunChild(const std::string& test, const std::vector<std::string>& env) {
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test};
    std::vector<std::string> envs = env;
    envs.push_back("LUMIQ_SIM_TEST_CHILD=1");
    // The child inherits everything except the simulator's own variables. Otherwise a strict mode
    // or scenario set for the outer run would reach children that are meant to run without it.
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("EDSDK_SIM_", 0) != 0) {
            envs.push_back(*e);
        }
    }
    // These arrays point into the strings of args and envs, so they are filled only once both
    // vectors are complete. A later push_back could move the strings and leave dangling pointers.
    std::vector<char*> argv, envp;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (auto& e : envs) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        // As a wait status, -1 reads as neither a normal exit nor a signal, so a failed spawn
        // fails the callers' checks.
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

class EnvironmentTest : public SimTest {};

TEST_F(EnvironmentTest, ChildReadsScenarioAndControlFile) {
    if (!InChild()) {
        GTEST_SKIP() << "runs in a child process";
    }
    // The SDK is started directly instead of through StartWith, so the scenario comes from the
    // environment.
    ASSERT_EQ(sdk.EdsInitializeSDK(), EDS_ERR_OK);
    // StartWith was bypassed, so the fixture is told by hand that the SDK is running.
    // ChildReleasesTwice terminates the SDK itself and leaves this unset.
    started_ = true;
    EdsRef cam = OpenCamera();
    EdsDeviceInfo info{};
    ASSERT_EQ(sdk.EdsGetDeviceInfo(cam, &info), EDS_ERR_OK);
    EXPECT_STREQ(info.szDeviceDescription, "Scenario Camera");
    EXPECT_EQ(sdk.EdsOpenSession(cam), EDS_ERR_OK);
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // Pump looks for new lines.
    std::ofstream(std::getenv("EDSDK_SIM_CONTROL"), std::ios::app)
        << R"({"action":"state_event","event":"0x305","param":7})"
        << "\n"
        << R"({"action":"state_e)";  // an unfinished line waits for its end
    Pump();
    EXPECT_EQ(recorder.count(4, kEdsStateEvent_CaptureError), 1);
    // This completes the line to a state_event action. It is executed once and whole, which shows
    // that the first half was kept and not dropped or parsed early.
    std::ofstream(std::getenv("EDSDK_SIM_CONTROL"), std::ios::app) << R"(vent","event":"0x306"})"
                                                                   << "\n";
    Pump();
    EXPECT_EQ(recorder.count(4, kEdsStateEvent_InternalError), 1);
}

TEST_F(EnvironmentTest, ScenarioLogAndControlComeFromTheEnvironment) {
    if (InChild()) {
        GTEST_SKIP();
    }
    Lumiq::Testing::TempDirectory dir;
    const auto scenario = dir.Path() / "scenario.json";
    std::ofstream(scenario) << R"({"version":1,"models":{"A":{"description":"Scenario Camera"}},
                                   "cameras":[{"model":"A"}]})";
    const auto log = dir.Path() / "calls.jsonl";
    const auto control = dir.Path() / "control.jsonl";
    const int status = RunChild("EnvironmentTest.ChildReadsScenarioAndControlFile",
                                {"EDSDK_SIM_SCENARIO=" + scenario.string(), "EDSDK_SIM_LOG=" + log.string(),
                                 "EDSDK_SIM_CONTROL=" + control.string()});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A skipped test also exits with 0, so the log is what proves that the child really made these
    // calls and received a state callback.
    const std::string calls = Lumiq::Testing::ReadText(log);
    EXPECT_NE(calls.find(R"("fn":"EdsInitializeSDK")"), std::string::npos) << calls;
    EXPECT_NE(calls.find(R"("fn":"EdsOpenSession")"), std::string::npos);
    EXPECT_NE(calls.find(R"("callback":"state")"), std::string::npos);
    EXPECT_NE(calls.find(R"("error":"EDS_ERR_OK")"), std::string::npos);
}

// Breaks the contract by calling the SDK from within a callback. The context is the fixture's sdk.
EdsError ReentersTheSdk(EdsPropertyEvent, EdsPropertyID, uint32_t, void* context) {
    EdsRef list = nullptr;
    static_cast<Sdk*>(context)->EdsGetCameraList(&list);
    return EDS_ERR_OK;
}

TEST_F(EnvironmentTest, ChildViolatesTheContract) {
    if (!InChild()) {
        GTEST_SKIP() << "runs in a child process";
    }
    ASSERT_EQ(sdk.EdsInitializeSDK(), EDS_ERR_OK);
    started_ = true;
    EdsRef cam = OpenCamera();
    ASSERT_EQ(sdk.EdsSetPropertyEventHandler(cam, kEdsPropertyEvent_All, ReentersTheSdk, &sdk), EDS_ERR_OK);
    // The control line only queues the event. The handler, and with it the violation, runs inside
    // Pump, and the parent judges the outcome from how this process ends.
    Control(R"({"action":"property_event","prop":"0x402"})");
    Pump();
}

TEST_F(EnvironmentTest, StrictModeAbortsOnAViolation) {
    if (InChild()) {
        GTEST_SKIP();
    }
    const int strict = RunChild("EnvironmentTest.ChildViolatesTheContract", {"EDSDK_SIM_STRICT=1"});
    EXPECT_TRUE(WIFSIGNALED(strict) && WTERMSIG(strict) == SIGABRT) << strict;
    // The same child without strict mode has to finish normally, which shows that the abort comes
    // from the mode and not from the test body.
    const int lenient = RunChild("EnvironmentTest.ChildViolatesTheContract", {});
    EXPECT_TRUE(WIFEXITED(lenient) && WEXITSTATUS(lenient) == 0) << lenient;
}

TEST_F(EnvironmentTest, ChildReleasesTwice) {
    if (!InChild()) {
        GTEST_SKIP() << "runs in a child process";
    }
    ASSERT_EQ(sdk.EdsInitializeSDK(), EDS_ERR_OK);
    EdsRef list = nullptr;
    ASSERT_EQ(sdk.EdsGetCameraList(&list), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsRelease(list), 0u);
    // The result is not checked, because the reference is already dead. In strict mode the process
    // is expected to end at this call.
    sdk.EdsRelease(list);
    ASSERT_EQ(sdk.EdsTerminateSDK(), EDS_ERR_OK);
}

TEST_F(EnvironmentTest, StrictModeAbortsOnADoubleRelease) {
    if (InChild()) {
        GTEST_SKIP();
    }
    const int strict = RunChild("EnvironmentTest.ChildReleasesTwice", {"EDSDK_SIM_STRICT=1"});
    EXPECT_TRUE(WIFSIGNALED(strict) && WTERMSIG(strict) == SIGABRT) << strict;
    const int lenient = RunChild("EnvironmentTest.ChildReleasesTwice", {});
    // Without strict mode the second release does no lasting harm: the child still terminates the
    // SDK with EDS_ERR_OK.
    EXPECT_TRUE(WIFEXITED(lenient) && WEXITSTATUS(lenient) == 0) << lenient;
}

}  // namespace
}  // namespace Lumiq::Sim
