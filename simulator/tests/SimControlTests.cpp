// Outside actions (timeline and control lines), power zoom, hidden properties and the
// ownership checks that are only logged.
#include <filesystem>
#include <thread>

#include "simulator/tests/SimHarness.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiq::Sim {
namespace {

// Drives the simulated camera through scenario text, JSON control lines and ordinary SDK calls,
// then checks what the recorder saw or what the calls returned. StartWith loads the scenario
// first, OpenCamera follows, and Control injects outside actions. Under a manual clock time moves
// by advance_clock, and the events that have become due reach the recorder at the next Pump. The
// ownership and threading tests compare the violation counter before and after a misuse, since the
// misused call itself need not fail.
class ControlTest : public SimTest {};

TEST_F(ControlTest, TimelineUnplugsAndThePhysicalShutterShoots) {
    StartWith(R"({"clock":"manual","models":{"A":{"open_burst":{"ids":[]}}},
                  "timeline":[{"at_ms":500,"action":"unplug","camera":0}]})");
    OpenCamera();
    // The advances add up from the start of the timeline: 400 ms covers all three shots but not
    // the unplug at 500 ms, and the further 100 ms lands exactly on it.
    Control(R"({"action":"shoot","camera":0,"count":3,"interval_ms":100})");
    Control(R"({"action":"advance_clock","ms":400})");
    Pump();
    // The first argument of count is the kind of callback: 1 for property, 2 for object and 4 for
    // state events.
    EXPECT_EQ(recorder.count(2, kEdsObjectEvent_DirItemCreated), 3) << "shots at 150, 250 and 350 ms";
    EXPECT_EQ(recorder.count(4, kEdsStateEvent_Shutdown), 0);
    Control(R"({"action":"advance_clock","ms":100})");
    Pump();
    EXPECT_EQ(recorder.count(4, kEdsStateEvent_Shutdown), 1);
    // Each announced item carries a reference that the receiver owns. It outlives the unplug, and
    // one release must bring it to zero.
    for (auto ref : recorder.Refs(kEdsObjectEvent_DirItemCreated)) {
        EXPECT_EQ(sdk.EdsRelease(ref), 0u);
    }
}

TEST_F(ControlTest, PowerZoomMovesWithTheClockAndIsReadFromTheLiveViewImage) {
    StartWith(
        R"({"clock":"manual","models":{"A":{"power_zoom":{"min":0,"max":100,"start":10,"units_per_s":40},
                  "evf":{"fps":0,"warmup_ms":0}}}})");
    Lumiq::Testing::TempDirectory dir;
    EdsRef cam = OpenCamera();
    const uint32_t on = 1;
    const uint32_t pc = kEdsEvfOutputDevice_PC;
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Evf_Mode, 0, 4, &on), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Evf_OutputDevice, 0, 4, &pc), EDS_ERR_OK);
    const std::string path = (dir.Path() / "lv.jpg").string();
    // Takes one reading by downloading a new live view image and asking the image, not the camera,
    // for the position. Every reading creates its stream on the same path, so creation has to
    // accept a file that already exists. Both references are released before returning, so
    // readings leave nothing behind.
    auto position = [&] {
        EdsRef stream = nullptr;
        EdsRef image = nullptr;
        EXPECT_EQ(sdk.EdsCreateFileStream(path.c_str(), 1, 2, &stream), EDS_ERR_OK);
        EXPECT_EQ(sdk.EdsCreateEvfImageRef(stream, &image), EDS_ERR_OK);
        EXPECT_EQ(sdk.EdsDownloadEvfImage(cam, image), EDS_ERR_OK);
        uint32_t cur = 0, max = 0;
        EXPECT_EQ(sdk.EdsGetPropertyData(image, kEdsPropID_Evf_PowerZoom_CurPosition, 0, 4, &cur),
                  EDS_ERR_OK);
        EXPECT_EQ(sdk.EdsGetPropertyData(image, kEdsPropID_Evf_PowerZoom_MaxPosition, 0, 4, &max),
                  EDS_ERR_OK);
        EXPECT_EQ(max, 100u);
        sdk.EdsRelease(image);
        sdk.EdsRelease(stream);
        return cur;
    };
    EXPECT_EQ(position(), 10u);
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_DrivePowerZoom, kEdsDrivePowerZoom_LimitOn_Tele),
              EDS_ERR_OK);
    Control(R"({"action":"advance_clock","ms":500})");
    // 40 units per second for 500 ms is 20 units, so the zoom goes from 10 to 30.
    EXPECT_EQ(position(), 30u);
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_DrivePowerZoom, kEdsDrivePowerZoom_Stop), EDS_ERR_OK);
    Control(R"({"action":"advance_clock","ms":500})");
    // The clock moves on after Stop, but the position must not.
    EXPECT_EQ(position(), 30u);
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_DrivePowerZoom, kEdsDrivePowerZoom_LimitOff_Wide),
              EDS_ERR_OK);
    Control(R"({"action":"advance_clock","ms":5000})");
    // At 40 units per second the way from 30 to 0 takes 750 ms. The remaining 4250 ms would lead
    // to -170 without the limit at min.
    EXPECT_EQ(position(), 0u) << "stops at the wide end";
}

TEST_F(ControlTest, PowerZoomCommandWithoutAPowerZoomLensIsNotSupported) {
    StartWith("");
    EdsRef cam = OpenCamera();
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_DrivePowerZoom, kEdsDrivePowerZoom_LimitOn_Tele),
              EDS_ERR_NOT_SUPPORTED);
    // A command number the simulator does not know gets the same answer as a known command the
    // lens cannot carry out.
    EXPECT_EQ(sdk.EdsSendCommand(cam, 0x999, 0), EDS_ERR_NOT_SUPPORTED);
}

TEST_F(ControlTest, HiddenPropertyCanRequireEnabling) {
    StartWith(R"({"models":{"A":{"hidden_require_enable":true}}})");
    EdsRef cam = OpenCamera(0, false);
    const uint32_t target = kEdsPropID_FixedMovie;
    ASSERT_EQ(sdk.EdsOpenSession(cam), EDS_ERR_OK);
    uint32_t v = 0;
    EXPECT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_FixedMovie, 0, 4, &v), EDS_ERR_PROPERTIES_UNAVAILABLE);
    // The data names the property to unlock, and the 7 goes in the parameter that carries the
    // access code. This scenario sets no code, so 7 is accepted;
    // AutoPowerOffWarnsThenSwitchesTheCameraOff shows a code being enforced.
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_HiddenPropertyEnable, 7, 4, &target), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_FixedMovie, 0, 4, &v), EDS_ERR_OK);
}

TEST_F(ControlTest, OwnershipSlipsAreReportedAsViolations) {
    StartWith(R"({"models":{"A":{"shutter":{"capture_ms":0}}}})");
    EdsRef cam = OpenCamera();
    const uint32_t host = kEdsSaveTo_Host;
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_SaveTo, 0, 4, &host), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
    Pump();
    const auto refs = recorder.Refs(kEdsObjectEvent_DirItemRequestTransfer);
    ASSERT_EQ(refs.size(), 1u);
    char text[256];
    auto before = sdk.EdsSimViolationCount();
    // A transfer item is meant to be completed or cancelled before its last release. The release
    // still takes effect and returns 0, so the slip shows up only in the violation count and text.
    EXPECT_EQ(sdk.EdsRelease(refs[0]), 0u);
    EXPECT_EQ(sdk.EdsSimViolationCount(), before + 1);
    sdk.EdsSimLastViolation(text, sizeof(text));
    EXPECT_NE(std::string(text).find("without EdsDownloadComplete"), std::string::npos) << text;

    before = sdk.EdsSimViolationCount();
    // The result 2 shows that the fixture held exactly one reference. The two releases therefore
    // use up the fixture's reference too, and the second one drops the camera while its session is
    // open.
    EXPECT_EQ(sdk.EdsRetain(cam), 2u);
    EXPECT_EQ(sdk.EdsRelease(cam), 1u);
    EXPECT_EQ(sdk.EdsRelease(cam), 0u);
    EXPECT_EQ(sdk.EdsSimViolationCount(), before + 1);
    sdk.EdsSimLastViolation(text, sizeof(text));
    EXPECT_NE(std::string(text).find("session open"), std::string::npos) << text;
    // The last reference to cam is gone, so the fixture's list is emptied before its teardown
    // runs.
    cameras_.clear();
}

TEST_F(ControlTest, OverlappingCallsFromTwoThreadsAreReported) {
    StartWith(R"({"faults":[{"fn":"EdsSendCommand","args":{"command":1},"hang_ms":200}]})");
    EdsRef cam = OpenCamera();
    const auto before = sdk.EdsSimViolationCount();
    // The scenario makes this command hang for 200 ms, which leaves a window in which the main
    // thread can call into the SDK at the same time.
    std::thread slow([&] { sdk.EdsSendCommand(cam, kEdsCameraCommand_ExtendShutDownTimer, 0); });
    // Wait until the slow call is inside the simulator (it hangs there for 200 ms).
    for (int i = 0; i < 100 && sdk.EdsSimViolationCount() == before; ++i) {
        // Sleeping first gives the other thread time to enter its call. The loop ends at the first
        // reported violation, or after 100 rounds of 20 ms, so a missing report fails the test
        // instead of blocking it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EdsDeviceInfo info{};
        sdk.EdsGetDeviceInfo(cam, &info);
    }
    slow.join();
    EXPECT_GT(sdk.EdsSimViolationCount(), before);
    char text[256];
    sdk.EdsSimLastViolation(text, sizeof(text));
    EXPECT_NE(std::string(text).find("overlaps"), std::string::npos) << text;
}

TEST_F(ControlTest, AutoPowerOffWarnsThenSwitchesTheCameraOff) {
    StartWith(R"({"clock":"manual","models":{"A":{"auto_power_off":{"grace_ms":1000},"open_burst":{"ids":[]},
                  "hidden_access_codes":{"0x0100045E":42}}}})");
    EdsRef cam = OpenCamera(0, false);
    const uint32_t target = kEdsPropID_AutoPowerOffSetting;
    // The scenario ties code 42 to this property, so a wrong code is refused before the right one
    // is tried.
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_HiddenPropertyEnable, 41, 4, &target),
              EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_HiddenPropertyEnable, 42, 4, &target), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsOpenSession(cam), EDS_ERR_OK);  // the setting is 60 s
    // Stopping 1 ms short and then adding that 1 ms pins the warning to exactly 60000 ms.
    Control(R"({"action":"advance_clock","ms":59999})");
    Pump();
    EXPECT_EQ(recorder.count(4, kEdsStateEvent_WillSoonShutDown), 0);
    Control(R"({"action":"advance_clock","ms":1})");
    Pump();
    ASSERT_EQ(recorder.count(4, kEdsStateEvent_WillSoonShutDown), 1);
    // The keep-alive answer restarts the timer.
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_ExtendShutDownTimer, 0), EDS_ERR_OK);
    Control(R"({"action":"advance_clock","ms":59999})");
    Pump();
    // The 1000 ms grace period of the first warning is long past here, so a count of zero shows
    // that the command called off the pending shutdown as well as restarting the timer.
    EXPECT_EQ(recorder.count(4, kEdsStateEvent_Shutdown), 0);
    Control(R"({"action":"advance_clock","ms":1})");
    Pump();
    EXPECT_EQ(recorder.count(4, kEdsStateEvent_WillSoonShutDown), 2);
    Control(R"({"action":"advance_clock","ms":1000})");
    Pump();
    EXPECT_EQ(recorder.count(4, kEdsStateEvent_Shutdown), 1) << "no command within the grace period";
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_ExtendShutDownTimer, 0), EDS_ERR_COMM_DISCONNECTED);
}

TEST(ScenarioFilesTest, ShippedScenariosLoad) {
    // Each directory entry is loaded as a scenario, whatever its name, so anything else put in
    // that directory is loaded too. The trace names the file when one is refused.
    for (const auto& entry : std::filesystem::directory_iterator(LUMIQ_SIM_SCENARIO_DIR)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(Lib().EdsSimLoadScenario(Lumiq::Testing::ReadText(entry.path()).c_str()), EDS_ERR_OK);
    }
    EXPECT_EQ(Lib().EdsSimLoadScenario(nullptr), EDS_ERR_OK);
}

}  // namespace
}  // namespace Lumiq::Sim
