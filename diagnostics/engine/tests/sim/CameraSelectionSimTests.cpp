/*
 * Checks how listing, probing and selecting cameras behave together on simulated cameras, and what
 * a selection does to sessions, the active index and the health warnings. The tests start the rig,
 * which normally opens camera 0 and makes it active, then run methods and compare the returned
 * text with the state in the store and the simulator's call log. Unplugging and state events take
 * effect through the event worker, so the tests wait for them before going on. The last test looks
 * only at the registered handlers.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/engine/Features/Camera/SelectCameraDiagnosticsHandler.hpp"
#include "diagnostics/engine/tests/sim/CameraMethodsSimRig.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Diagnostics::Features::Camera {
namespace {

using Canon::State::CameraListItem;
using CameraStateType = CameraListItem::CameraStateType;
using Lumiq::Log::LogLevel;
using Lumiqhost::Canon::Testing::CameraSimHarness;

// Error code, colon and message, as Run returns a failure; shared by the tests that select a
// removed camera.
constexpr const char* kRemoved =
    "camera_select_failed: Failed to open camera session: the camera was removed; call list_cameras first.";

class CameraSelectionSimTest : public ::testing::Test {
  protected:
    // Unplugs camera `index` and waits until the event processing has marked it removed.
    void Unplug(int index) {
        rig_.Control(R"({"action": "unplug", "camera": )" + std::to_string(index) + "}");
        // The removal arrives through the event worker, so the state is polled; a timeout ends
        // only this helper, not the test.
        ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] { return rig_.Camera(index)->Invalidated(); }));
    }

    Diagnostics::CameraMethodsSimRig rig_;
};

TEST_F(CameraSelectionSimTest, ListsProbesAndSwitchesBetweenTwoCameras) {
    rig_.Start(CameraSimHarness::Scenario(2));
    EXPECT_EQ(rig_.Run("list_cameras"), R"({"activeCameraIndex":0,"cameras":[)"
                                        R"({"index":0,"model":"SIM Camera A","port":"sim-usb:001:0"},)"
                                        R"({"index":1,"model":"SIM Camera A","port":"sim-usb:001:1"}]})");
    EXPECT_EQ(
        rig_.Run("probe_camera"),
        R"({"cameraConnected":true,"cameraCount":2,"activeCameraIndex":0,"model":"SIM Camera A","port":"sim-usb:001:0"})");
    // The capitals show that ports match without regard to case; the answer has the port as the
    // list gives it.
    EXPECT_EQ(
        rig_.Run("select_camera", R"({"port":"SIM-USB:001:1"})"),
        R"({"activeCameraIndex":1,"selected":{"index":1,"model":"SIM Camera A","port":"sim-usb:001:1"}})");
    EXPECT_EQ(rig_.Camera(0)->CameraState(), CameraStateType::Closed);
    EXPECT_EQ(rig_.Camera(1)->CameraState(), CameraStateType::Opened);
    EXPECT_EQ(
        rig_.Run("probe_camera"),
        R"({"cameraConnected":true,"cameraCount":2,"activeCameraIndex":1,"model":"SIM Camera A","port":"sim-usb:001:1"})");
}

// Camera 1's first two opens fail with EDS_ERR_COMM_PORT_IS_IN_USE and the third works, so the
// selection makes 3 calls, with waits of 200 ms and then 500 ms between them. The count is a
// difference because Start has already opened camera 0.
TEST_F(CameraSelectionSimTest, APortInUseTwiceIsRetriedUntilTheOpenSucceeds) {
    rig_.Start(CameraSimHarness::Scenario(
        2,
        R"([{"fn": "EdsOpenSession", "camera": 1, "calls": [1, 2], "error": "EDS_ERR_COMM_PORT_IS_IN_USE"}])"));
    const std::size_t opensBefore = rig_.CallCount("EdsOpenSession");
    EXPECT_EQ(
        rig_.Run("select_camera", R"({"index":1})"),
        R"({"activeCameraIndex":1,"selected":{"index":1,"model":"SIM Camera A","port":"sim-usb:001:1"}})");
    EXPECT_EQ(rig_.CallCount("EdsOpenSession") - opensBefore, 3u);
    const auto warnings = rig_.Messages(SelectCameraDiagnosticsHandler::kSourceContext, LogLevel::Warning);
    EXPECT_EQ(warnings, (std::vector<std::string>{"OpenCameraAsync retry 1 after 200ms, error=0x000000C0",
                                                  "OpenCameraAsync retry 2 after 500ms, error=0x000000C0"}));
    EXPECT_EQ(rig_.Camera(1)->CameraState(), CameraStateType::Opened);
}

TEST_F(CameraSelectionSimTest, AnUnpluggedActiveCameraIsNotSelectedAgain) {
    rig_.Start(CameraSimHarness::Scenario(2));
    Unplug(0);
    EXPECT_EQ(rig_.Run("select_camera", R"({"index":0})"), kRemoved);
    // The removed camera stays in the list, so the count is still 2 and the index 0, but it no
    // longer counts as connected, and model and port are left out.
    EXPECT_EQ(rig_.Run("probe_camera"), R"({"cameraConnected":false,"cameraCount":2,"activeCameraIndex":0})");
}

TEST_F(CameraSelectionSimTest, SelectingAnUnpluggedCameraKeepsTheActiveOneOpen) {
    // Both sessions open, so that camera 0's removal reaches the event processing; camera 1 active.
    rig_.Start(CameraSimHarness::Scenario(2));
    ASSERT_TRUE(rig_.harness.Open(rig_.Camera(1)).IsSuccess());
    rig_.services->CameraState->SetActiveCameraIndex(1);
    Unplug(0);
    // An unchanged count shows that the removed camera is refused without closing the active
    // session.
    const std::size_t closesBefore = rig_.CallCount("EdsCloseSession");
    EXPECT_EQ(rig_.Run("select_camera", R"({"index":0})"), kRemoved);
    EXPECT_EQ(rig_.CallCount("EdsCloseSession"), closesBefore);
    EXPECT_EQ(rig_.Camera(1)->CameraState(), CameraStateType::Opened);
    EXPECT_EQ(rig_.services->CameraState->ActiveCameraIndex(), 1);
}

TEST_F(CameraSelectionSimTest, ASelectionClearsTheStateWarningsHealthReports) {
    rig_.Start(CameraSimHarness::Scenario(2));
    rig_.Control(R"({"action": "state_event", "camera": 0, "event": "0x303", "param": 7})");
    // The event passes through the worker to the tracker, so the test waits for the one warning
    // before asking for health.
    ASSERT_TRUE(Lumiq::Testing::WaitUntil([&] {
        return rig_.services->StateSignalTracker->GetRecentWarnings(std::chrono::minutes(5)).size() == 1;
    }));
    rig_.Run("get_camera_health");
    const auto before = rig_.writer.Single();
    ASSERT_NE(before.Find("result"), nullptr);
    EXPECT_EQ(before.Find("result")->Find("stateWarnings")->Items().size(), 1u);
    EXPECT_EQ(before.Find("result")->Find("status")->GetString(), "WARN");

    // Position 1 is right after the opening brace, so the match also shows that the answer is a
    // result with this member first; an error text would not match there.
    ASSERT_EQ(rig_.Run("select_camera", R"({"index":1})").find("\"activeCameraIndex\":1"), 1u);
    rig_.Run("get_camera_health");
    const auto after = rig_.writer.Single();
    ASSERT_NE(after.Find("result"), nullptr);
    // Camera 1 has no findings either, so with the warnings gone the status is OK again.
    EXPECT_TRUE(after.Find("result")->Find("stateWarnings")->Items().empty());
    EXPECT_EQ(after.Find("result")->Find("status")->GetString(), "OK");
}

TEST_F(CameraSelectionSimTest, ListScansWhenStartUpFoundNoCamera) {
    // There is no camera to open, hence false; the active index stays at -1 and the health check
    // is refused.
    rig_.Start(R"({"version": 1, "cameras": []})", false);
    EXPECT_EQ(rig_.Run("list_cameras"), R"({"activeCameraIndex":-1,"cameras":[]})");
    EXPECT_EQ(rig_.Run("select_camera", R"({"index":0})"),
              "invalid_parameters: No camera matched the given index, port, or model.");
    EXPECT_EQ(rig_.Run("get_camera_health"),
              "camera_not_connected: No camera connected. Use select_camera first.");
}

// Uses the rig without Start, as the constructor already builds the handlers; the destructor's
// Stop then has nothing to do.
TEST(CameraMethodsRegistrationSimTest, TheMethodsComeInRegistrationOrderUnderTheirCategories) {
    Diagnostics::CameraMethodsSimRig rig;
    std::vector<std::string> methods;
    for (const auto& handler : rig.handlers) {
        if (handler->Namespace() == "Lumiqhost.Diagnostics.Features.Meta") {
            continue;
        }
        methods.push_back(std::string(handler->MethodName()) + " " + std::string(handler->Namespace()));
    }
    // The vectors are compared in order, so moving a registration fails the test even if the same
    // methods remain.
    EXPECT_EQ(methods,
              (std::vector<std::string>{"list_cameras Lumiqhost.Diagnostics.Features.Camera",
                                        "probe_camera Lumiqhost.Diagnostics.Features.Camera",
                                        "select_camera Lumiqhost.Diagnostics.Features.Camera",
                                        "get_camera_health Lumiqhost.Diagnostics.Features.Health",
                                        "get_camera_identity Lumiqhost.Diagnostics.Features.Identity",
                                        "run_speed_test Lumiqhost.Diagnostics.Features.SpeedTest",
                                        "download_file Lumiqhost.Diagnostics.Features.Storage",
                                        "get_storage_info Lumiqhost.Diagnostics.Features.Storage"}));
    EXPECT_EQ(rig.Handler("select_camera").ParameterSchema(),
              (Contracts::Json::OrderedMap<std::string>{
                  {"index", "int?"}, {"port", "string?"}, {"model", "string?"}}));
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Camera
