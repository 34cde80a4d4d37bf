// The built Lumiqhost in run modes 3 and 4 asked to stop (by the shutdown method, by SIGTERM) while more
// request lines wait on its input, over the strict simulator with its call log: the lines after the stop
// request go unanswered and no request reaches the SDK once its shutdown has begun.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/engine/tests/process/DiagnosticsProcess.hpp"
#include "testing/ProcessRunner.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Diagnostics {
namespace {

using Lumiq::Testing::ProcessRunner;
using Lumiq::Testing::SimCallLogFile;
namespace fs = std::filesystem;

constexpr std::string_view kOneCamera = R"({"version": 1,
  "models": {"A": {"description": "SIM Camera A"}},
  "cameras": [{"model": "A", "port": "sim-usb:001:004", "body_id": "SIM1",
               "cards": [{"label": "SD1", "files": {"DCIM/100SIMCM": ["IMG_0001.JPG"]}}]}]})";

// Requests that each call the SDK when they run; none may be answered once the stop was asked for.
constexpr std::string_view kLateLines =
    "{\"id\":\"late-list\",\"method\":\"list_cameras\"}\n"
    "{\"id\":\"late-speed\",\"method\":\"run_speed_test\",\"parameters\":{\"volumeName\":\"SD1\"}}\n"
    "{\"id\":\"late-probe\",\"method\":\"probe_camera\"}\n"
    "{\"id\":\"late-ping\",\"method\":\"ping\"}\n";

struct StopRow {
    const char* name;
    const char* runMode;
    bool bySignal;
};

class DiagnosticsStopProcessTest : public ::testing::TestWithParam<StopRow> {
  protected:
    bool Repl() const { return std::string_view(GetParam().runMode) == "4"; }

    std::unique_ptr<ProcessRunner> Start() {
        const fs::path scenario = folder_.Path() / "scenario.json";
        std::ofstream(scenario) << kOneCamera;
        return StartLumiqhost({std::string("--RunMode=") + GetParam().runMode}, folder_.Path(),
                              {{"EDSDK_SIM_SCENARIO", scenario.string()},
                               {"EDSDK_SIM_STRICT", "1"},
                               {"EDSDK_SIM_LOG", callLog_.Path().string()},
                               {"TMPDIR", folder_.Path().string()}});
    }

    static std::size_t CountOf(const std::vector<std::string>& calls, std::string_view fn) {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), fn));
    }

    Lumiq::Testing::TempDirectory folder_;
    SimCallLogFile callLog_{folder_.Path() / "calls.jsonl"};
};

TEST_P(DiagnosticsStopProcessTest, LinesAfterTheStopRequestGoUnansweredAndNeverReachTheSdk) {
    auto process = Start();
    if (Repl()) {
        ASSERT_TRUE(process->WaitForLine("Type :help for commands.", kStartBound));
    } else {
        ASSERT_TRUE(NextApi(*process, kStartBound).starts_with(R"({"method":"ready")"));
    }
    const std::size_t listsAtReady = CountOf(callLog_.Calls(), "EdsGetCameraList");
    ASSERT_GT(listsAtReady, 0U);

    if (GetParam().bySignal) {
        process->SendSignal(SIGTERM);
        // The host has taken the stop request and runs the SDK shutdown now.
        ASSERT_TRUE(process->WaitForLine("Stopping: running EDSDK shutdown before releasing the main loop.",
                                         kAnswerBound));
        process->Write(kLateLines);
    } else {
        process->Write(std::string("{\"id\":\"bye\",\"method\":\"shutdown\"}\n") + std::string(kLateLines));
        if (Repl()) {
            EXPECT_TRUE(process->WaitForLine("response  id=bye  ok=true", kAnswerBound));
        } else {
            EXPECT_TRUE(NextApi(*process).starts_with(R"({"id":"bye","result":{"shuttingDown":true})"));
        }
    }

    const auto status = process->WaitForExit(kExitBound);
    ASSERT_TRUE(status.has_value()) << "still running; the runner kills it by its id";
    EXPECT_TRUE(status->ExitedWith(0)) << "a strict simulator aborts on a call into a stopped SDK";
    for (const auto& line : process->Lines()) {
        // The raw answer line of run mode 3, the header of the REPL's pretty form.
        EXPECT_EQ(line.find(R"("id":"late-)"), std::string::npos) << line;
        EXPECT_EQ(line.find("id=late-"), std::string::npos) << line;
    }
    const auto calls = callLog_.Calls();
    EXPECT_EQ(CountOf(calls, "EdsGetCameraList"), listsAtReady);
    EXPECT_EQ(CountOf(calls, "EdsSendCommand"), 0U);
    EXPECT_EQ(CountOf(calls, "EdsTerminateSDK"), 1U);
    for (const auto& line : callLog_.Read()) {
        EXPECT_TRUE(line.Violation.empty()) << line.Line;
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, DiagnosticsStopProcessTest,
                         ::testing::Values(StopRow{"ShutdownMethod", "3", false},
                                           StopRow{"Sigterm", "3", true},
                                           StopRow{"ReplShutdownMethod", "4", false},
                                           StopRow{"ReplSigterm", "4", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Diagnostics
