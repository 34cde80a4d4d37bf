/*
 * Checks the camera rescan against the simulator, both when it runs to its end and when its caller
 * gives up halfway. The first suite compares the whole step trace in the result message, the state
 * of the returned list and the log for a number of camera counts and injected SDK errors;
 * ChildSteps, DeviceSteps and Found build the expected trace. The second suite delays one SDK
 * call, cancels the caller while that call runs and waits until no SDK object is left alive. Both
 * end with the harness's check that every reference was given back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/testing/CameraSimHarness.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/tests/SdkTestSupport.hpp"

namespace Lumiqhost::Canon::Operations {
namespace {

using Canon::State::CameraList;
using Canon::State::CameraListItem;
using Canon::Testing::CameraSimHarness;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;
using State = CameraListItem::CameraStateType;

// The trace of the child steps of `count` cameras, with `failingIndex` failing with `error`.
std::string ChildSteps(int count, std::optional<int> failingIndex = std::nullopt,
                       const std::string& error = "") {
    std::string steps;
    // Goes on past the failing index, because the rescan still asks for the remaining children.
    // ChildSteps(3, 1, "X") gives " EdsGetChildAtIndex(0) OK EdsGetChildAtIndex(1) Error: X
    // EdsGetChildAtIndex(2) OK".
    for (int i = 0; i < count; ++i) {
        // An empty `failingIndex` is unequal to every int, so without a failure all steps read OK.
        steps += " EdsGetChildAtIndex(" + std::to_string(i) + ")" +
                 (failingIndex == i ? " Error: " + error : " OK");
    }
    return steps;
}

// Built like ChildSteps, but a successful step also names the camera before its OK.
std::string DeviceSteps(int count, std::optional<int> failingIndex = std::nullopt,
                        const std::string& error = "") {
    std::string steps;
    for (int i = 0; i < count; ++i) {
        steps += " EdsGetDeviceInfo(" + std::to_string(i) + ")" +
                 (failingIndex == i ? " Error: " + error : " SIM Camera A OK");
    }
    return steps;
}

// The trace joins "EdsGetChildCount" and "Found" without a space. The messages are compared in
// full, so the joint has to stay as it is.
std::string Found(int count) {
    return "EdsGetCameraList OK EdsGetChildCountFound " + std::to_string(count) + " cameras. OK";
}

// None means the result carries no list at all. Cleared means a list is returned but invalidated,
// with the SDK references of its items already dropped.
enum class ListOutcome { None, Valid, Cleared };

struct RescanCase {
    std::string name;
    int cameras;
    std::string faults;
    bool success;
    std::string message;
    // Stays 0 when the rescan itself refuses the outcome, as with 21 cameras, since no SDK call
    // failed there.
    std::uint32_t edsError;
    ListOutcome list;
    // Cameras in the list, which may be fewer than were connected: with three cameras and a
    // failing second child it is 2.
    std::size_t items;
    CapturedLine logged;  // a line the rescan must log (its message as a prefix)
    bool summaryLogged;   // the Debug "Rescan complete" summary
};

// Lets GoogleTest print the case name on a failure instead of the struct's bytes.
void PrintTo(const RescanCase& c, std::ostream* os) {
    *os << c.name;
}

class RescanSimTest : public ::testing::TestWithParam<RescanCase> {};

TEST_P(RescanSimTest, TracesStatesLogsAndGivesEveryReferenceBack) {
    const RescanCase& c = GetParam();
    CameraSimHarness harness;
    harness.LoadScenario(CameraSimHarness::Scenario(c.cameras, c.faults));
    ASSERT_TRUE(harness.StartSdk().IsSuccess());

    const auto result = harness.Rescan();

    EXPECT_EQ(result.IsSuccess(), c.success);
    EXPECT_EQ(result.Message(), c.message);
    EXPECT_EQ(result.EdsError(), c.edsError);
    // ASSERT, because the block below reads the result data whenever a list is expected.
    ASSERT_EQ(result.HasResultData(), c.list != ListOutcome::None);
    if (c.list != ListOutcome::None) {
        const std::shared_ptr<CameraList>& list = result.ResultData();
        EXPECT_EQ(list->Count(), c.items);
        EXPECT_EQ(list->Invalidated(), c.list == ListOutcome::Cleared);
        for (const auto& item : *list->Items()) {
            if (c.list == ListOutcome::Valid) {
                EXPECT_EQ(item->CameraState(), State::Detected);
                EXPECT_EQ(item->CameraDescription(), "SIM Camera A");
                EXPECT_EQ(item->CameraPort(), "sim-usb:001:" + std::to_string(item->CameraId()));
                EXPECT_EQ(item->ServiceId(), list->ServiceId());
            } else {
                EXPECT_TRUE(item->Invalidated());
                EXPECT_EQ(item->CameraReference(), nullptr);
            }
        }
        // A cleared list is stored as well, so the final check covers both kinds.
        harness.store->SetCameraList(list);
    }
    const std::vector<CapturedLine> lines = harness.log.Lines();
    // Only level and start of the message are compared, since the rest can hold values such as the
    // service id that the case does not know.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const CapturedLine& line) {
        return line.level == c.logged.level && line.message.starts_with(c.logged.message);
    })) << c.logged.message;
    // Where the summary is not expected its count must be zero. An empty but successful scan logs
    // a warning in its place, while a failure in the device information still comes with the
    // summary.
    EXPECT_EQ(harness.log.CountOf("Rescan complete: " + std::to_string(c.items) + " camera(s) detected"),
              c.summaryLogged ? 1U : 0U);

    harness.ExpectEverythingGivenBackAndStop();
}

// Twenty cameras pass and twenty-one are refused, which pins the limit from both sides. The faults
// count in two ways: "param": 1 picks the child index 1, whereas "calls": [2] picks the second
// call, which is index 1 in the trace.
INSTANTIATE_TEST_SUITE_P(
    Cases, RescanSimTest,
    ::testing::Values(
        RescanCase{"NoCamera",
                   0,
                   "[]",
                   true,
                   Found(0),
                   0,
                   ListOutcome::Valid,
                   0,
                   {LogLevel::Warning, "No Camera Found", false},
                   false},
        RescanCase{"TwoCameras",
                   2,
                   "[]",
                   true,
                   Found(2) + ChildSteps(2) + DeviceSteps(2),
                   0,
                   ListOutcome::Valid,
                   2,
                   {LogLevel::Debug, "  Camera: CamId=1, ServiceId=", false},
                   true},
        RescanCase{"TwentyCameras",
                   20,
                   "[]",
                   true,
                   Found(20) + ChildSteps(20) + DeviceSteps(20),
                   0,
                   ListOutcome::Valid,
                   20,
                   {LogLevel::Debug, "Rescan complete: 20 camera(s) detected", false},
                   true},
        RescanCase{"TwentyOneCameras",
                   21,
                   "[]",
                   false,
                   "EdsGetCameraList OK EdsGetChildCount Too many cameras found: 21",
                   0,
                   ListOutcome::None,
                   0,
                   {LogLevel::Warning, " Too many cameras found: 21", false},
                   false},
        RescanCase{"CameraListFails",
                   2,
                   R"([{"fn": "EdsGetCameraList", "error": "EDS_ERR_DEVICE_NOT_FOUND"}])",
                   false,
                   "EdsGetCameraList Error: EDS_ERR_DEVICE_NOT_FOUND",
                   EDS_ERR_DEVICE_NOT_FOUND,
                   ListOutcome::None,
                   0,
                   {LogLevel::Error, " Failed Error: EDS_ERR_DEVICE_NOT_FOUND", false},
                   false},
        RescanCase{"ChildCountFails",
                   2,
                   R"([{"fn": "EdsGetChildCount", "error": "EDS_ERR_INTERNAL_ERROR"}])",
                   false,
                   "EdsGetCameraList OK EdsGetChildCount Error: EDS_ERR_INTERNAL_ERROR",
                   EDS_ERR_INTERNAL_ERROR,
                   ListOutcome::None,
                   0,
                   {LogLevel::Error, " Failed Error: EDS_ERR_INTERNAL_ERROR", false},
                   false},
        RescanCase{
            "SecondOfThreeChildrenFails",
            3,
            R"([{"fn": "EdsGetChildAtIndex", "args": {"param": 1}, "error": "EDS_ERR_INVALID_INDEX"}])",
            false,
            Found(3) + ChildSteps(3, 1, "EDS_ERR_INVALID_INDEX"),
            EDS_ERR_INVALID_INDEX,
            ListOutcome::Cleared,
            2,
            {LogLevel::Error, "GetChildAtIndex 1 failed with Error: EDS_ERR_INVALID_INDEX", false},
            false},
        RescanCase{"SecondDeviceInfoFails",
                   2,
                   R"([{"fn": "EdsGetDeviceInfo", "calls": [2], "error": "EDS_ERR_DEVICE_NOT_FOUND"}])",
                   false,
                   Found(2) + ChildSteps(2) + DeviceSteps(2, 1, "EDS_ERR_DEVICE_NOT_FOUND"),
                   EDS_ERR_DEVICE_NOT_FOUND,
                   ListOutcome::Cleared,
                   2,
                   {LogLevel::Error, "EdsGetDeviceInfo(1) Failed Error: EDS_ERR_DEVICE_NOT_FOUND", false},
                   true}),
    [](const ::testing::TestParamInfo<RescanCase>& info) { return info.param.name; });

// Each case delays one step of a rescan of two cameras, and the number of held objects tells the
// canceller that exactly this step is running.
struct AbandonCase {
    std::string name;
    std::string faults;
    std::int32_t heldWhenAbandoned;  // SDK objects held while the delayed step runs
};

void PrintTo(const AbandonCase& c, std::ostream* os) {
    *os << c.name;
}

class RescanAbandonSimTest : public ::testing::TestWithParam<AbandonCase> {};

TEST_P(RescanAbandonSimTest, GivesBackEveryReferenceAlsoOneAStepStillRunningProduces) {
    const AbandonCase& c = GetParam();
    CameraSimHarness harness;
    harness.LoadScenario(CameraSimHarness::Scenario(2, c.faults));
    ASSERT_TRUE(harness.StartSdk().IsSuccess());
    Lumiq::Coord::CancellationTokenSource caller;
    // RescanAsync blocks the test thread, so the cancellation has to come from another one.
    std::thread canceller([&] {
        // The delayed step is well under way: the one executing for more than 100 ms of its 300.
        WaitUntil([&] {
            // Operation and duration are fetched separately and either may be absent, so both are
            // tested before use.
            const auto current = harness.tracker->CurrentOperation();
            const auto running = harness.tracker->CurrentDuration();
            return current && current->OperationName == "RescanAsync" &&
                   current->Phase == Canon::CanonOperationPhase::Executing && running &&
                   *running > std::chrono::milliseconds(100) &&
                   harness.simulator.LiveObjectCount() == c.heldWhenAbandoned;
        });
        // Runs also when the wait gave up, so the rescan below is not left without its
        // cancellation.
        caller.Cancel();
    });

    EXPECT_THROW(harness.rescan->RescanAsync(caller.Token()), Lumiq::Coord::OperationCanceledException);
    // The thread uses locals of this test by reference and has to be finished before they go away.
    canceller.join();

    // The caller has returned while the delayed step is still executing. What that step produces
    // has no taker any more, so idle queue and zero live objects together show that it was
    // released too.
    EXPECT_TRUE(WaitUntil([&] {
        return harness.tracker->CurrentOperation() == nullptr && harness.simulator.LiveObjectCount() == 0;
    }));
    harness.ExpectEverythingGivenBackAndStop();
}

// The held counts follow the steps: nothing before the camera list call returns, the list and the
// first child (2) during the second child call, the list and both children (3) during the device
// information.
INSTANTIATE_TEST_SUITE_P(
    Steps, RescanAbandonSimTest,
    ::testing::Values(AbandonCase{"DuringCameraList", R"([{"fn": "EdsGetCameraList", "delay_ms": 300}])", 0},
                      AbandonCase{"DuringSecondChild",
                                  R"([{"fn": "EdsGetChildAtIndex", "args": {"param": 1}, "delay_ms": 300}])",
                                  2},
                      AbandonCase{"DuringDeviceInfo", R"([{"fn": "EdsGetDeviceInfo", "delay_ms": 300}])", 3}),
    [](const ::testing::TestParamInfo<AbandonCase>& info) { return info.param.name; });

}  // namespace
}  // namespace Lumiqhost::Canon::Operations
