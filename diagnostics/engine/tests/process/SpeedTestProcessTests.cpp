// run_speed_test through the built Lumiqhost in run mode 3 over the simulator: the stage timings against
// the delays the scenario puts on the shutter press, the capture and the download.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "diagnostics/engine/tests/process/DiagnosticsProcess.hpp"
#include "testing/ProcessRunner.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Diagnostics {
namespace {

using Lumiq::Json::JsonValue;
using Lumiq::Testing::ProcessRunner;
namespace fs = std::filesystem;

// Bounds the wait for one answer, and is far above the roughly half second of delays the scenario
// adds to a run.
constexpr auto kRunBound = std::chrono::seconds(60);

// The shutter press waits 40 ms, the capture takes 300 ms, the one download chunk waits 150 ms.
constexpr std::int64_t kPressMs = 40;
constexpr std::int64_t kCaptureMs = 300;
constexpr std::int64_t kDownloadMs = 150;
// A measured figure lies between the delay less the truncation and the delay plus the event pump's
// interval and the queue's hops, on a loaded machine. Under ThreadSanitizer each queued SDK call costs
// several times as much (the press and its release alone take about 200 ms more).
constexpr std::int64_t kBelow = 1;
#if defined(__SANITIZE_THREAD__)
constexpr std::int64_t kAbove = 500;
#else
constexpr std::int64_t kAbove = 120;
#endif

// The delays are repeated here as literals: 40, 300 and 150 must equal kPressMs, kCaptureMs and
// kDownloadMs, or the expected ranges no longer fit the simulator. The first fault is tied to one
// command and parameter, so other EdsSendCommand calls are not delayed by it.
constexpr std::string_view kScenario = R"({"version": 1,
  "models": {"A": {"description": "SIM Camera A", "shutter": {"capture_ms": 300, "busy_after_shot_ms": 0}}},
  "cameras": [{"model": "A", "port": "sim-usb:001:004", "body_id": "SIM1", "cards": [{"label": "SD1"}]}],
  "faults": [{"fn": "EdsSendCommand", "args": {"command": 4, "param": "0x10003"}, "delay_ms": 40},
             {"fn": "EdsDownload", "delay_ms": 150}]})";

class SpeedTestProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path scenario = folder_.Path() / "scenario.json";
        std::ofstream(scenario) << kScenario;
        // process_ is set before the assertion below, so TearDown, which GoogleTest runs even
        // after a fatal failure in SetUp, still shuts the host down when no ready line came.
        process_ =
            StartLumiqhost({"--RunMode", "3"}, folder_.Path(),
                           {{"EDSDK_SIM_SCENARIO", scenario.string()}, {"TMPDIR", folder_.Path().string()}});
        ASSERT_TRUE(process_->WaitForLine(R"(API:{"method":"ready")", kStartBound));
    }

    void TearDown() override {
        if (process_) {
            process_->WriteLine(R"({"id":"bye","method":"shutdown"})");
            const auto status = process_->WaitForExit(kStartBound);
            ASSERT_TRUE(status.has_value());
            EXPECT_TRUE(status->ExitedWith(0));
        }
    }

    // The answer to `request` (the API JSON after "API:"), and how many "diag_event" lines came before
    // it since the previous answer.
    JsonValue Call(const std::string& id, const std::string& request, int* eventsBefore = nullptr) {
        // Taken before the request is written, so the scan for events below starts after the lines
        // already received for earlier calls.
        const std::size_t before = process_->Lines().size();
        process_->WriteLine(request);
        // The closing quote belongs to the pattern, so the id "st-1" cannot match an answer to
        // "st-10".
        const auto line = process_->WaitForLine("API:{\"id\":\"" + id + "\"", kRunBound);
        EXPECT_TRUE(line.has_value()) << request;
        // The failure is already recorded, and an empty value goes back; callers therefore assert
        // IsObject before they dereference what Find returns.
        if (!line) {
            return JsonValue();
        }
        if (eventsBefore != nullptr) {
            *eventsBefore = 0;
            const auto lines = process_->Lines();
            // Stops at the answer itself, so events printed after it are not counted for this
            // call.
            for (std::size_t i = before; i < lines.size() && lines[i] != *line; ++i) {
                *eventsBefore += lines[i].starts_with(R"(API:{"method":"diag_event")") ? 1 : 0;
            }
        }
        return Lumiq::Json::ParseJson(line->substr(line->find("API:") + 4));
    }

    // Follows the member names down from `value`. A missing member or a number that is no integer
    // gives -1, which lies below every range and count expected here, so the caller's check fails
    // as well instead of dereferencing null.
    static std::int64_t Number(const JsonValue& value, std::initializer_list<std::string_view> path) {
        const JsonValue* at = &value;
        for (const auto name : path) {
            at = at->Find(name);
            if (at == nullptr) {
                ADD_FAILURE() << "missing " << name;
                return -1;
            }
        }
        return at->TryGetInt64().value_or(-1);
    }

    // The range is lopsided because waiting can only add time: a press of 40 ms passes from 39 to
    // 160, or to 540 under ThreadSanitizer. Both checks are non-fatal, so one bad figure does not
    // hide the others.
    static void ExpectNear(std::int64_t measured, std::int64_t figure, const std::string& what) {
        EXPECT_GE(measured, figure - kBelow) << what;
        EXPECT_LE(measured, figure + kAbove) << what;
    }

    Lumiq::Testing::TempDirectory folder_;
    // Declared after folder_ and so destroyed first: the runner is gone before the folder its
    // process worked in is removed.
    std::unique_ptr<ProcessRunner> process_;
};

// Runs in one process, because the trend checked after the loop has to hold the samples of all
// five runs.
TEST_F(SpeedTestProcessTest, FiveRunsInARowMeasureThePressTheCaptureAndTheDownload) {
    std::vector<std::string> shotFiles;
    JsonValue last;
    for (int run = 1; run <= 5; ++run) {
        const std::string id = "st-" + std::to_string(run);
        int events = 0;
        const JsonValue answer =
            Call(id, R"({"id":")" + id + R"(","method":"run_speed_test","parameters":{"volumeName":"SD1"}})",
                 &events);
        ASSERT_TRUE(answer.IsObject());
        const JsonValue& result = *answer.Find("result");
        // Fatal, since the members read below are dereferenced without a null check and a run that
        // did not pass may lack them.
        ASSERT_EQ(result.Find("status")->GetString(), "PASS") << run;
        EXPECT_EQ(result.Find("spans")->Items().size(), 5u);
        EXPECT_EQ(events, 10) << run;
        const JsonValue& transfer = *result.Find("metrics")->Find("captureTransfer");
        const JsonValue& timings = *transfer.Find("shotTimeline")->Find("timings");
        ExpectNear(Number(timings, {"triggerAckMs"}), kPressMs, "triggerAckMs of run " + id);
        // This span includes the press: 40 + 300 = 340 ms, so 339 to 460 passes in a normal build.
        ExpectNear(Number(timings, {"cameraToEventMs"}), kPressMs + kCaptureMs,
                   "cameraToEventMs of run " + id);
        ExpectNear(Number(timings, {"downloadMs"}), kDownloadMs, "downloadMs of run " + id);
        shotFiles.push_back(transfer.Find("fileName")->GetString());
        // A copy, because `transfer` refers into `answer`, which ends with each pass of the loop.
        last = transfer;
    }

    // Only the fifth answer's trend is read. Every run has the same delays, so the median and the
    // 95th percentile must both fall in the range of a single run.
    const JsonValue& trend = *last.Find("latencyTrend");
    EXPECT_EQ(Number(trend, {"sampleCount"}), 5);
    ExpectNear(Number(trend, {"cameraToEventP50Ms"}), kPressMs + kCaptureMs, "cameraToEventP50Ms");
    ExpectNear(Number(trend, {"cameraToEventP95Ms"}), kPressMs + kCaptureMs, "cameraToEventP95Ms");
    ExpectNear(Number(trend, {"downloadP50Ms"}), kDownloadMs, "downloadP50Ms");
    ExpectNear(Number(trend, {"downloadP95Ms"}), kDownloadMs, "downloadP95Ms");

    // Each shot the runs reported must be gone from SD1 by now: asking for it by name has to give
    // file_not_found, so the speed test leaves no pictures on the card.
    for (std::size_t i = 0; i < shotFiles.size(); ++i) {
        const std::string id = "file-" + std::to_string(i);
        const JsonValue answer =
            Call(id, R"({"id":")" + id +
                         R"(","method":"download_file","parameters":{"volumeName":"SD1",)"
                         R"("fileName":")" +
                         shotFiles[i] + R"("}})");
        ASSERT_TRUE(answer.IsObject());
        EXPECT_EQ(answer.Find("error")->Find("code")->GetString(), "file_not_found") << shotFiles[i];
    }
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics
