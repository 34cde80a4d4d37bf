// Fault injection: nth-call errors, disconnect mid-download, hangs, enumeration faults.
#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "simulator/SimFaults.hpp"
#include "simulator/tests/SimHarness.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiq::Sim {
namespace {

// Loads scenarios with fault rules and checks which SDK calls they hit and what state remains
// afterwards. A rule names a function, may be narrowed by arguments, camera or call number, and
// then returns an error, holds the call, changes a count or triggers an action such as an unplug.
// Calls that no rule matches behave normally, so most tests also check the neighbouring calls. The
// final test works on SimFaults directly, to see when a rule is dropped from the list.
class FaultTest : public SimTest {};

TEST_F(FaultTest, NthCallRulesFireOnTheirCallsOnly) {
    struct Case {
        const char* rule;
        std::vector<EdsError> results;  // of consecutive EdsOpenSession calls (closed in between)
    };
    // Call numbers start at 1 and include calls that failed, so [1,2] fails twice and then lets
    // the session open. An error may be given by name or as a hex number. The last rule names
    // camera 1 and must leave camera 0 alone.
    const Case cases[] = {
        {R"({"fn":"EdsOpenSession","calls":[1,2],"error":"EDS_ERR_DEVICE_BUSY"})",
         {EDS_ERR_DEVICE_BUSY, EDS_ERR_DEVICE_BUSY, EDS_ERR_OK, EDS_ERR_OK}},
        {R"({"fn":"EdsOpenSession","calls":[2],"error":"0x2019"})",
         {EDS_ERR_OK, EDS_ERR_PTP_DEVICE_BUSY, EDS_ERR_OK}},
        {R"({"fn":"EdsOpenSession","times":1,"error":"EDS_ERR_DEVICE_NOT_FOUND"})",
         {EDS_ERR_DEVICE_NOT_FOUND, EDS_ERR_OK}},
        {R"({"fn":"EdsOpenSession","times":"always","error":"EDS_ERR_COMM_PORT_IS_IN_USE"})",
         {EDS_ERR_COMM_PORT_IS_IN_USE, EDS_ERR_COMM_PORT_IS_IN_USE, EDS_ERR_COMM_PORT_IS_IN_USE}},
        {R"({"fn":"EdsOpenSession","camera":1,"error":"EDS_ERR_DEVICE_BUSY"})", {EDS_ERR_OK, EDS_ERR_OK}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        StartWith(std::string(R"({"faults":[)") + c.rule + "]}");
        EdsRef cam = OpenCamera(0, false);
        for (auto expected : c.results) {
            EXPECT_EQ(sdk.EdsOpenSession(cam), expected);
            if (expected == EDS_ERR_OK) {
                // Only a successful open is closed, so that the next call starts again from a
                // closed session.
                EXPECT_EQ(sdk.EdsCloseSession(cam), EDS_ERR_OK);
            }
        }
        // Every case needs call counters that start over, so the SDK is shut down and the
        // fixture's fields are reset before the next StartWith.
        TearDown();
        started_ = false;
        cameras_.clear();
        list_ = nullptr;
    }
}

TEST_F(FaultTest, ArgumentsNarrowARule) {
    StartWith(R"({"models":{"A":{"shutter":{"capture_ms":0,"busy_after_shot_ms":0}}},"faults":[
        {"fn":"EdsSendCommand","args":{"command":4,"param":"0x10003"},"error":"EDS_ERR_INVALID_PARAMETER"},
        {"fn":"EdsSetPropertyData","args":{"prop":"0xB","value":3},"error":"EDS_ERR_INVALID_PARAMETER"},
        {"fn":"EdsRelease","calls":[1],"add_count":1}]})");
    EdsRef cam = OpenCamera();
    // The rule's param 0x10003 matches this press. The plain full press below is the same command
    // with another param, so it has to pass.
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton,
                                 CameraCommand_ShutterButton_Completely_NonAF),
              EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(
        sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely),
        EDS_ERR_OK);
    const uint32_t both = kEdsSaveTo_Both;
    const uint32_t camera = kEdsSaveTo_Camera;
    // Here the value is what narrows the rule: 3 is refused, while another value for the same
    // property goes through.
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_SaveTo, 0, 4, &both), EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_SaveTo, 0, 4, &camera), EDS_ERR_OK);
    EdsRef vol = Child(cam, 0);
    // The rule applies to the first EdsRelease after the scenario is loaded, so no earlier step of
    // this test may release anything. The real count drops to 0 and the result is reported as 0 +
    // 1.
    EXPECT_EQ(sdk.EdsRelease(vol), 1u) << "an extra count is reported";
    // The volume is already gone, so a second release gets the error value for a dead reference.
    EXPECT_EQ(sdk.EdsRelease(vol), 0xFFFFFFFFu) << "but the release happened";
}

TEST_F(FaultTest, DisconnectMidDownloadFailsTheChunkAndAnnouncesShutdown) {
    StartWith(R"({"cameras":[{"cards":[{"files":{"DCIM/100SIMCM":[{"name":"BIG.CR3","bytes":12582912}]}}]}],
                  "faults":[{"fn":"EdsDownload","item_call":2,"error":"EDS_ERR_COMM_DISCONNECTED",
                             "then":"unplug"}]})");
    Lumiq::Testing::TempDirectory dir;
    EdsRef cam = OpenCamera();
    EdsRef item = FindFile(cam, "BIG.CR3");
    const std::string part = (dir.Path() / "BIG.CR3.part").string();
    EdsRef stream = nullptr;
    ASSERT_EQ(sdk.EdsCreateFileStream(part.c_str(), 1, 2, &stream), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsDownload(item, 5242880, stream), EDS_ERR_OK);
    // item_call counts the downloads of one item, so its second chunk fails and the rule then
    // unplugs the camera.
    EXPECT_EQ(sdk.EdsDownload(item, 5242880, stream), EDS_ERR_COMM_DISCONNECTED);
    // The rule covers only the second call. This error comes from the unplugged state itself.
    EXPECT_EQ(sdk.EdsDownload(item, 5242880, stream), EDS_ERR_COMM_DISCONNECTED) << "the camera is gone";
    // Cleaning up has to work without the camera: the cancel and the releases still succeed.
    EXPECT_EQ(sdk.EdsDownloadCancel(item), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsRelease(stream), 0u);
    // Read after the stream's release. Only the first chunk of 5242880 bytes arrived, and the
    // failed ones added nothing.
    EXPECT_EQ(std::filesystem::file_size(part), 5242880u) << "the bytes so far stay in the .part file";
    // The unplug has only queued the shutdown event, which waits for Pump like any other.
    EXPECT_TRUE(recorder.events.empty());
    Pump();
    ASSERT_EQ(recorder.count(4, kEdsStateEvent_Shutdown), 1);
    EXPECT_EQ(sdk.EdsRelease(item), 0u);
    EdsRef later = nullptr;
    ASSERT_EQ(sdk.EdsGetCameraList(&later), EDS_ERR_OK);
    int32_t n = -1;
    ASSERT_EQ(sdk.EdsGetChildCount(later, &n), EDS_ERR_OK);
    EXPECT_EQ(n, 0) << "an unplugged camera is absent from later lists";
    EXPECT_EQ(sdk.EdsRelease(later), 0u);
    int32_t volumes = 0;
    // The old reference is still valid but can no longer reach the camera, while closing its
    // session is allowed.
    EXPECT_EQ(sdk.EdsGetChildCount(cam, &volumes), EDS_ERR_COMM_DISCONNECTED);
    EXPECT_EQ(sdk.EdsCloseSession(cam), EDS_ERR_OK) << "the system's clear can still finish";
    Control(R"({"action":"plug","camera":0})");
    ASSERT_EQ(sdk.EdsGetCameraList(&later), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsGetChildCount(later, &n), EDS_ERR_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(sdk.EdsRelease(later), 0u);
}

TEST_F(FaultTest, HangHoldsTheCallForItsDuration) {
    StartWith(R"({"faults":[{"fn":"EdsSendCommand","args":{"command":1},"calls":[2],"hang_ms":150}]})");
    EdsRef cam = OpenCamera();
    // Measures real time, as the hang blocks the calling thread. The rule sets no error, so the
    // held call still returns EDS_ERR_OK.
    auto timed = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_ExtendShutDownTimer, 0), EDS_ERR_OK);
        return std::chrono::steady_clock::now() - t0;
    };
    // Only the second call is held. The 100 ms limit leaves slow machines some room and still
    // stays clear of the 150 ms hang.
    EXPECT_LT(timed(), std::chrono::milliseconds(100));
    EXPECT_GE(timed(), std::chrono::milliseconds(150));
    EXPECT_LT(timed(), std::chrono::milliseconds(100));
}

TEST_F(FaultTest, EnumerationFaultsAndTwentyOneCameras) {
    std::string cameras;
    for (int i = 0; i < 21; ++i) {
        // Ports run from 100 to 120, so that every camera has a different one.
        cameras += (i ? "," : "") + std::string(R"({"port":"sim-usb:001:)") + std::to_string(100 + i) + "\"}";
    }
    StartWith(R"({"cameras":[)" + cameras + R"(],"faults":[
        {"fn":"EdsGetChildAtIndex","args":{"param":3},"calls":[1],"error":"EDS_ERR_INVALID_INDEX"},
        {"fn":"EdsGetCameraList","calls":[2],"error":"EDS_ERR_DEVICE_NOT_FOUND"}]})");
    EdsRef list = nullptr;
    // The rule for EdsGetCameraList fails the second call. This is the first, so another list
    // fetched before it would shift the fault.
    ASSERT_EQ(sdk.EdsGetCameraList(&list), EDS_ERR_OK);
    int32_t n = 0;
    ASSERT_EQ(sdk.EdsGetChildCount(list, &n), EDS_ERR_OK);
    EXPECT_EQ(n, 21);
    EdsRef cam = nullptr;
    EXPECT_EQ(sdk.EdsGetChildAtIndex(list, 3, &cam), EDS_ERR_INVALID_INDEX);
    // A failed call leaves the output null, so there is nothing to release before the retry on the
    // same index.
    EXPECT_EQ(cam, nullptr);
    ASSERT_EQ(sdk.EdsGetChildAtIndex(list, 3, &cam), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsRelease(cam), 0u);
    EXPECT_EQ(sdk.EdsRelease(list), 0u);
    EXPECT_EQ(sdk.EdsGetCameraList(&list), EDS_ERR_DEVICE_NOT_FOUND);
}

TEST_F(FaultTest, ObjectEventWithANullReferenceAndUnknownScenarioMembersAreRefusedOrDelivered) {
    // A misspelt member or error name is refused when the scenario is loaded, instead of leaving a
    // rule that silently does nothing.
    EXPECT_EQ(sdk.EdsSimLoadScenario(R"({"cameras":[{"lens":1}]})"), EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(sdk.EdsSimLoadScenario(R"({"faults":[{"fn":"EdsOpenSession","error":"EDS_ERR_NO_SUCH"}]})"),
              EDS_ERR_INVALID_PARAMETER);
    StartWith("");
    OpenCamera();
    Control(R"({"action":"object_event","event":"0x208","ref":"null"})");
    // Goes to EdsSimControl directly because a refusal is expected. The refused line must not
    // disturb the object event queued just before it.
    EXPECT_NE(sdk.EdsSimControl(R"({"action":"teleport"})"), EDS_ERR_OK);
    Pump();
    const auto refs = recorder.Refs(kEdsObjectEvent_DirItemRequestTransfer);
    ASSERT_EQ(refs.size(), 1u);
    // The handler is called even without an object, so receivers have to cope with null, and there
    // is nothing to release.
    EXPECT_EQ(refs[0], nullptr);
}

// The rule list itself, below the SDK: a run that keeps adding one-off rules must not keep them all.
TEST(FaultRuleListTest, RulesThatCanFireNoMoreAreDropped) {
    struct Case {
        const char* name;
        SimFaultConfig rule;
        std::vector<std::size_t> countsAfterEachCall;  // rules left after each matching call
    };
    // A times of 0 sets no limit: the rule without call numbers stays in the list through every
    // call.
    const auto rule = [](std::uint64_t times, std::vector<std::uint64_t> calls = {},
                         std::optional<std::uint64_t> itemCall = std::nullopt) {
        SimFaultConfig config;
        config.fn = "EdsDownload";
        config.times = times;
        config.calls = std::move(calls);
        config.itemCall = itemCall;
        return config;
    };
    const Case cases[] = {
        {"times 2", rule(2), {1, 0, 0}},
        {"calls 1 and 3", rule(0, {3, 1}), {1, 1, 0, 0}},
        {"always", rule(0), {1, 1, 1}},
        {"per item", rule(0, {}, 1), {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimFaults faults;
        faults.Add(c.rule);
        for (std::size_t call = 0; call < c.countsAfterEachCall.size(); ++call) {
            // Each call uses a different item number, which gives the per-item rule a new first
            // call every time. The result of Match is not needed, as only the remaining rules are
            // checked.
            faults.Match(SimCallFacts{.fn = "EdsDownload", .item = call});
            EXPECT_EQ(faults.RuleCount(), c.countsAfterEachCall[call]) << "after call " << call + 1;
        }
    }
}

}  // namespace
}  // namespace Lumiq::Sim
