// The call sequences the camera operations make, run against the built-in camera.
#include <algorithm>
#include <filesystem>

#include "edsdk/EDSDK.h"
#include "simulator/tests/SimHarness.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiq::Sim {
namespace {

// Replays whole runs of camera calls through the sdk object of the test fixture and checks the
// result of each step. A test first starts the simulator with a JSON text, gets a camera and then
// drives it; two tests share one opening routine, which registers handlers, opens the session,
// sets where pictures go and returns the body id. Where the clock is manual, a test advances it
// and then pumps, and only after that looks at what the recorder holds. References are released by
// hand where the test checks the remaining count.
class SequenceTest : public SimTest {
  protected:
    // The open as the session operation makes it; gives the body id read at its end.
    std::string OpenLikeTheSystem(EdsRef cam) {
        // Handlers go in before the session opens, so that events raised during the opening calls
        // already have a receiver.
        RegisterHandlers(cam);
        for (uint32_t target :
             {kEdsPropID_FixedMovie, kEdsPropID_ContinuousAfMode, kEdsPropID_Evf_ViewType,
              kEdsPropID_MovieServoAf, kEdsPropID_AutoPowerOffSetting, kEdsPropID_TempStatus}) {
            // The property written is the same in each round; the id from the list travels as the
            // 4-byte value. The checks here are EXPECT because GoogleTest's ASSERT macros return
            // without a value and so do not compile in a function that returns a string.
            EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_HiddenPropertyEnable, 0x55, 4, &target),
                      EDS_ERR_OK);
        }
        EXPECT_EQ(sdk.EdsOpenSession(cam), EDS_ERR_OK);
        EdsDataType type = 0;
        int32_t size = 0;
        EXPECT_EQ(sdk.EdsGetPropertySize(cam, kEdsPropID_SaveTo, 0, &type, &size), EDS_ERR_OK);
        EXPECT_EQ(type, static_cast<EdsDataType>(kEdsDataType_UInt32));
        EXPECT_EQ(size, 4);
        const uint32_t host = kEdsSaveTo_Host;
        EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_SaveTo, 0, 4, &host), EDS_ERR_OK);
        EdsPropertyDesc desc{};
        EXPECT_EQ(sdk.EdsGetPropertyDesc(cam, kEdsPropID_AutoPowerOffSetting, &desc), EDS_ERR_OK);
        // Zero must be among the values the camera offers before it is written below. std::find
        // gives the end pointer when it is missing, so an empty list fails here too.
        EXPECT_NE(std::find(desc.propDesc, desc.propDesc + desc.numElements, 0),
                  desc.propDesc + desc.numElements);
        const uint32_t off = 0;
        EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_AutoPowerOffSetting, 0, 4, &off), EDS_ERR_OK);
        // Announces room on the host: 0x7FFFFFFF free clusters of 0x1000 bytes come to just under
        // 8 TiB, so space does not limit the shots saved to the host.
        EXPECT_EQ(sdk.EdsSetCapacity(cam, EdsCapacity{0x7FFFFFFF, 0x1000, 1}), EDS_ERR_OK);
        EXPECT_EQ(sdk.EdsGetPropertySize(cam, kEdsPropID_BodyIDEx, 0, &type, &size), EDS_ERR_OK);
        EXPECT_EQ(type, static_cast<EdsDataType>(kEdsDataType_String));
        EXPECT_LE(size, 256);
        // Filled with zeros, so a failed read returns an empty string instead of stray bytes.
        char body[256] = {};
        EXPECT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_BodyIDEx, 0, 256, body), EDS_ERR_OK);
        return body;
    }
};

TEST_F(SequenceTest, OpenSendsEventsThatEndTheSettleWaitEarly) {
    StartWith(R"({"clock":"manual"})");
    EdsRef list = nullptr;
    ASSERT_EQ(sdk.EdsGetCameraList(&list), EDS_ERR_OK);
    int32_t n = 0;
    ASSERT_EQ(sdk.EdsGetChildCount(list, &n), EDS_ERR_OK);
    ASSERT_EQ(n, 1);
    EdsRef cam = Child(list, 0);
    cameras_.push_back(cam);
    EdsDeviceInfo info{};
    ASSERT_EQ(sdk.EdsGetDeviceInfo(cam, &info), EDS_ERR_OK) << "device info needs no session";
    EXPECT_EQ(OpenLikeTheSystem(cam), "SIM000000001");
    // The manual clock stands still until this call; the pump after it delivers what has become
    // due.
    Control(R"({"action":"advance_clock","ms":200})");
    Pump();
    EXPECT_GE(recorder.count(1, kEdsPropertyEvent_PropertyChanged), 3);
    // One matching event is enough. FocusPosition is also absent from the baseline list of the
    // identity probe below.
    bool outsideBaseline = false;
    for (const auto& e : recorder.events) {
        outsideBaseline |= e.prop == kEdsPropID_FocusPosition;
    }
    EXPECT_TRUE(outsideBaseline) << "the burst names a property the system does not know yet";
    EXPECT_EQ(sdk.EdsRelease(list), 0u);
}

// Asks size and description for each id and sorts the answers, to prove that the simulated camera
// offers an example of each outcome a caller has to handle.
TEST_F(SequenceTest, IdentityProbeFindsEveryOutcome) {
    StartWith("");
    EdsRef cam = OpenCamera();
    const uint32_t baseline[] = {kEdsPropID_ProductName,
                                 kEdsPropID_BodyIDEx,
                                 kEdsPropID_FirmwareVersion,
                                 kEdsPropID_AEMode,
                                 kEdsPropID_DriveMode,
                                 kEdsPropID_ISOSpeed,
                                 kEdsPropID_MeteringMode,
                                 kEdsPropID_AFMode,
                                 kEdsPropID_Av,
                                 kEdsPropID_Tv,
                                 kEdsPropID_ExposureCompensation,
                                 kEdsPropID_WhiteBalance,
                                 kEdsPropID_ColorTemperature,
                                 kEdsPropID_PictureStyle,
                                 kEdsPropID_ImageQuality,
                                 kEdsPropID_AvailableShots,
                                 kEdsPropID_BatteryLevel,
                                 kEdsPropID_BatteryQuality,
                                 kEdsPropID_TempStatus,
                                 kEdsPropID_LensName,
                                 kEdsPropID_LensStatus,
                                 kEdsPropID_LensBarrelStatus,
                                 kEdsPropID_FocalLength};
    int full = 0, partial = 0, unsupported = 0, otherType = 0;
    for (uint32_t id : baseline) {
        EdsDataType type = 0;
        int32_t size = 0;
        EdsPropertyDesc desc{};
        const bool sizeOk = sdk.EdsGetPropertySize(cam, id, 0, &type, &size) == EDS_ERR_OK;
        const bool descOk = sdk.EdsGetPropertyDesc(cam, id, &desc) == EDS_ERR_OK;
        // Each id adds to exactly one of the first three counters. With a size but no description,
        // full gains 0, partial 1 and unsupported 0.
        full += sizeOk && descOk;
        partial += sizeOk != descOk;
        unsupported += !sizeOk && !descOk;
        // Counted independently of the three above. The sizeOk test matters: after a failed size
        // call type may still be 0, which is none of the three listed types and would be counted
        // wrongly.
        otherType += sizeOk && type != kEdsDataType_UInt32 && type != kEdsDataType_Int32 &&
                     type != kEdsDataType_String;
    }
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 0);
    EXPECT_GT(unsupported, 0);
    EXPECT_GT(otherType, 0);
    char firmware[256] = {};
    ASSERT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_FirmwareVersion, 0, 256, firmware), EDS_ERR_OK);
    EXPECT_STRNE(firmware, "");
}

TEST_F(SequenceTest, TakeToHostThenDownloadReleasesEverythingToZero) {
    StartWith(R"({"clock":"manual"})");
    Lumiq::Testing::TempDirectory dir;
    ASSERT_EQ(sdk.EdsGetCameraList(&list_), EDS_ERR_OK);
    EdsRef cam = Child(list_, 0);
    cameras_.push_back(cam);
    OpenLikeTheSystem(cam);
    // A full press followed by OFF makes one shot; the second command lets go of the button.
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton,
                                 CameraCommand_ShutterButton_Completely_NonAF),
              EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF),
              EDS_ERR_OK);
    Control(R"({"action":"advance_clock","ms":1000})");
    Pump();
    const auto refs = recorder.Refs(kEdsObjectEvent_DirItemRequestTransfer);
    // The one transfer request carries a reference that this test now owns and has to release.
    ASSERT_EQ(refs.size(), 1u);
    EdsDirectoryItemInfo info{};
    ASSERT_EQ(sdk.EdsGetDirectoryItemInfo(refs[0], &info), EDS_ERR_OK);
    const std::string part = (dir.Path() / (std::string(info.szFileName) + ".part")).string();
    EdsRef stream = nullptr;
    ASSERT_EQ(sdk.EdsCreateFileStream(part.c_str(), 1, 2, &stream), EDS_ERR_OK);
    // Downloads in pieces of at most 5 MiB, the last one being the remainder: 12,000,000 bytes go
    // as 5,242,880, 5,242,880 and 1,514,240. An empty file makes no download call, yet is still
    // completed below.
    for (uint64_t moved = 0; moved < info.size;) {
        const uint64_t chunk = std::min<uint64_t>(5242880, info.size - moved);
        ASSERT_EQ(sdk.EdsDownload(refs[0], chunk, stream), EDS_ERR_OK);
        moved += chunk;
    }
    ASSERT_EQ(sdk.EdsDownloadComplete(refs[0]), EDS_ERR_OK);
    // EdsRelease returns the references left, so 0 proves nobody else holds the stream. It comes
    // before the file size is read, so that the file is finished by then.
    EXPECT_EQ(sdk.EdsRelease(stream), 0u);
    EXPECT_EQ(sdk.EdsRelease(refs[0]), 0u);
    EXPECT_EQ(std::filesystem::file_size(part), info.size);
    // Taken before the teardown and compared after it, so the final check covers the teardown
    // calls only.
    const auto before = sdk.EdsSimViolationCount();
    ASSERT_EQ(sdk.EdsCloseSession(cam), EDS_ERR_OK);
    // The null handlers detach the recorder while the camera reference is still valid; the release
    // follows.
    EXPECT_EQ(sdk.EdsSetPropertyEventHandler(cam, kEdsPropertyEvent_All, nullptr, nullptr), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsSetObjectEventHandler(cam, kEdsObjectEvent_All, nullptr, nullptr), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsSetCameraStateEventHandler(cam, kEdsStateEvent_All, nullptr, nullptr), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsRelease(cam), 0u);
    EXPECT_EQ(sdk.EdsRelease(list_), 0u);
    // These references are already released, so the fixture's fields are emptied to leave no stale
    // ones behind; started_ likewise records that the SDK has been terminated here.
    cameras_.clear();
    list_ = nullptr;
    ASSERT_EQ(sdk.EdsTerminateSDK(), EDS_ERR_OK);
    started_ = false;
    EXPECT_EQ(sdk.EdsSimViolationCount(), before) << "a clean run leaves nothing to report";
}

}  // namespace
}  // namespace Lumiq::Sim
