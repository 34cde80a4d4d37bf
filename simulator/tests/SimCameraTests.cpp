// Camera behaviour: shutter fallback table, properties, sessions, volumes, live view, movies.
#include <turbojpeg.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "edsdk/EDSDK.h"
#include "simulator/tests/SimHarness.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiq::Sim {
namespace {

// Drives a simulated camera through the SDK functions and checks result codes, stored values,
// events and file contents. A test starts the simulator from JSON text that sets only what it
// needs, opens a session, sends commands or property writes, then pumps events and looks them up
// in the recorder. Where timing matters the scenario uses a manual clock that moves by control
// lines, so busy times, warm-up and frame rate are hit exactly instead of waited for. References
// that arrive with events or from lookups belong to the test, which releases them.
class CameraTest : public SimTest {};

// Which of the two full presses the scenario lets model A accept; a refused one must answer
// EDS_ERR_INVALID_PARAMETER and make no file.
struct ShutterCase {
    bool nonAf;
    bool af;
};

class ShutterTest : public SimTest, public ::testing::WithParamInterface<ShutterCase> {};

TEST_P(ShutterTest, EachPressAnswersByWhatTheModelSupports) {
    const auto c = GetParam();
    // Capture and busy times are 0 so that the shots below can follow each other at once;
    // otherwise a later one could be refused as busy and hide the answer under test.
    StartWith(
        std::string(R"({"models":{"A":{"shutter":{"capture_ms":0,"busy_after_shot_ms":0,"non_af_press":)") +
        (c.nonAf ? "true" : "false") + R"(,"af_press":)" + (c.af ? "true" : "false") + "}}}}");
    EdsRef cam = OpenCamera();
    const EdsError nonAf = sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton,
                                              CameraCommand_ShutterButton_Completely_NonAF);
    EXPECT_EQ(nonAf, c.nonAf ? EDS_ERR_OK : EDS_ERR_INVALID_PARAMETER);
    const EdsError af =
        sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely);
    EXPECT_EQ(af, c.af ? EDS_ERR_OK : EDS_ERR_INVALID_PARAMETER);
    // TakePicture does not depend on the two press settings: it succeeds even in the case where
    // both presses are refused.
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
    // Letting go is accepted even when no press was. It is needed after an accepted one, since a
    // button still down at the session close counts as a contract violation.
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF),
              EDS_ERR_OK);
    Pump();
    // One file per accepted press, numbered in order.
    const auto refs = recorder.Refs(kEdsObjectEvent_DirItemCreated);
    // TakePicture gives the 1. With non-AF accepted and AF refused the sum is 1 + 1 + 0 = 2 files;
    // with both accepted it is 3.
    EXPECT_EQ(refs.size(), 1u + (c.nonAf ? 1 : 0) + (c.af ? 1 : 0));
    for (size_t i = 0; i < refs.size(); ++i) {
        EdsDirectoryItemInfo info{};
        ASSERT_EQ(sdk.EdsGetDirectoryItemInfo(refs[i], &info), EDS_ERR_OK);
        // The fixed "IMG_000" prefix is enough because at most three files are made, so the number
        // has one digit.
        EXPECT_EQ(std::string(info.szFileName), "IMG_000" + std::to_string(i + 1) + ".JPG");
        sdk.EdsRelease(refs[i]);
    }
}

// All four combinations, so that neither answer can depend on the other setting.
INSTANTIATE_TEST_SUITE_P(Models, ShutterTest,
                         ::testing::Values(ShutterCase{true, true}, ShutterCase{false, true},
                                           ShutterCase{false, false}, ShutterCase{true, false}));

TEST_F(CameraTest, FullyPressedButtonShootsContinuouslyUntilReleased) {
    StartWith(R"({"clock":"manual","models":{"A":{"shutter":{"capture_ms":0,"busy_after_shot_ms":0,
                  "continuous_ms":100}}}})");
    EdsRef cam = OpenCamera();
    ASSERT_EQ(
        sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Completely),
        EDS_ERR_OK);
    Control(R"({"action":"advance_clock","ms":250})");
    Pump();
    // With 100 ms between shots, 250 ms of held button gives pictures at 0, 100 and 200 ms.
    EXPECT_EQ(recorder.Refs(kEdsObjectEvent_DirItemCreated).size(), 3u);  // the press and two more
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF),
              EDS_ERR_OK);
    // A button still held would add five more pictures here, at 300 to 700 ms. The recorder is not
    // cleared, so the count must stay at 3 in total.
    Control(R"({"action":"advance_clock","ms":500})");
    Pump();
    const auto refs = recorder.Refs(kEdsObjectEvent_DirItemCreated);
    EXPECT_EQ(refs.size(), 3u);
    for (EdsRef ref : refs) {
        sdk.EdsRelease(ref);
    }
}

// A kind of press left unreleased, and the SDK call whose name the violation text must end with.
// The name becomes the suffix of the test's name.
struct PressedAtCase {
    const char* name;
    uint32_t press;
    const char* when;  // the call that finds the button still pressed
};

class PressedButtonTest : public SimTest, public ::testing::WithParamInterface<PressedAtCase> {};

TEST_P(PressedButtonTest, IsAContractViolationAtTheSessionClose) {
    StartWith(R"({"models":{"A":{"shutter":{"capture_ms":0,"busy_after_shot_ms":0}}}})");
    EdsRef cam = OpenCamera();
    ASSERT_EQ(
        sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton, static_cast<int32_t>(GetParam().press)),
        EDS_ERR_OK);
    // Taken as a base so that the checks below measure only what this test adds, whatever was
    // counted earlier.
    const uint32_t before = sdk.EdsSimViolationCount();
    // The close itself still succeeds; the violation shows only in the counter and in the stored
    // text.
    EXPECT_EQ(sdk.EdsCloseSession(cam), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsSimViolationCount(), before + 1);
    char text[256] = {};
    sdk.EdsSimLastViolation(text, sizeof(text));
    EXPECT_EQ(std::string(text), std::string("camera 0 shutter button still pressed at ") + GetParam().when);
    // Released by the violation: the next close finds nothing.
    ASSERT_EQ(sdk.EdsOpenSession(cam), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsCloseSession(cam), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsSimViolationCount(), before + 1);
    // A press that took a picture left an event holding a reference, which is collected and
    // released here; without a picture the loop has nothing to do.
    Pump();
    for (EdsRef ref : recorder.Refs(kEdsObjectEvent_DirItemCreated)) {
        sdk.EdsRelease(ref);
    }
}

// The last argument builds each test's name from the case. GoogleTest allows only letters, digits
// and underscores there, so the names must stay plain and unique.
INSTANTIATE_TEST_SUITE_P(
    Presses, PressedButtonTest,
    ::testing::Values(PressedAtCase{"Half", CameraCommand_ShutterButton_Halfway_NonAF, "EdsCloseSession"},
                      PressedAtCase{"Full", CameraCommand_ShutterButton_Completely_NonAF, "EdsCloseSession"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, ShotsAreRefusedWhileBusyAndWithoutACard) {
    // The null entry is a second slot without a card. The manual clock keeps the 100 ms busy time
    // from running out between the first two shots.
    StartWith(R"({"clock":"manual","models":{"A":{"shutter":{"capture_ms":0,"busy_after_shot_ms":100}}},
                  "cameras":[{"cards":[{"files":{}}, null]}]})");
    EdsRef cam = OpenCamera();
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_DEVICE_BUSY);
    // Moves to the exact end of the busy time: a shot is refused at 0 ms and accepted again at 100
    // ms, not only after it.
    Control(R"({"action":"advance_clock","ms":100})");
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
    // The slot without a card is still a child of the camera, and asking for its volume info
    // succeeds; only the storage type and access values tell that it is empty.
    EdsRef empty = Child(cam, 1);
    EdsVolumeInfo info{};
    ASSERT_EQ(sdk.EdsGetVolumeInfo(empty, &info), EDS_ERR_OK);
    EXPECT_EQ(info.storageType, 0u);
    EXPECT_EQ(info.access, kEdsAccess_Error);
    sdk.EdsRelease(empty);
}

TEST_F(CameraTest, PropertiesFollowTheirTypeAccessAndDescription) {
    // A manual clock, so that the burst of events after the open arrives only when
    // the test lets it, and never among the events counted below.
    StartWith(R"({"clock":"manual"})");
    EdsRef cam = OpenCamera();
    // For the refused ids the expected type is 0, the value set before each call, so a failing
    // call must not leave another type behind.
    struct Case {
        uint32_t id;
        EdsError sizeResult;
        EdsDataType type;
    };
    const Case cases[] = {{kEdsPropID_ISOSpeed, EDS_ERR_OK, kEdsDataType_UInt32},
                          {kEdsPropID_WhiteBalance, EDS_ERR_OK, kEdsDataType_Int32},
                          {kEdsPropID_ProductName, EDS_ERR_OK, kEdsDataType_String},
                          {kEdsPropID_FocalLength, EDS_ERR_OK, kEdsDataType_Rational},
                          {kEdsPropID_LensBarrelStatus, EDS_ERR_DEVICEPROP_NOT_SUPPORTED, 0},
                          {0x999, EDS_ERR_PROPERTIES_UNAVAILABLE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EdsDataType type = 0;
        int32_t size = 0;
        EXPECT_EQ(sdk.EdsGetPropertySize(cam, c.id, 0, &type, &size), c.sizeResult);
        EXPECT_EQ(type, c.type);
    }
    uint32_t iso = 0;
    ASSERT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_ISOSpeed, 0, 4, &iso), EDS_ERR_OK);
    EXPECT_EQ(iso, 0x48u);
    EdsPropertyDesc desc{};
    ASSERT_EQ(sdk.EdsGetPropertyDesc(cam, kEdsPropID_ISOSpeed, &desc), EDS_ERR_OK);
    // Needed before propDesc[2] is read below, as that takes the third allowed value.
    ASSERT_GT(desc.numElements, 2);
    EXPECT_EQ(desc.access, 2);
    const uint32_t allowed = static_cast<uint32_t>(desc.propDesc[2]);
    // A value outside the described list is refused with EDS_ERR_INVALID_PARAMETER, unlike a write
    // to a read-only property, which gives EDS_ERR_PROTECTION_VIOLATION further down.
    const uint32_t refused = 0x49;
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_ISOSpeed, 0, 4, &refused), EDS_ERR_INVALID_PARAMETER);
    // Lets the events that follow the open arrive and then drops them, so that the ISO change is
    // the first event recorded and events[0] below can be relied on.
    Control(R"({"action":"advance_clock","ms":1000})");
    Pump();
    recorder.events.clear();
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_ISOSpeed, 0, 4, &allowed), EDS_ERR_OK);
    // The new value can be read at once, before the change event has been delivered by Pump.
    ASSERT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_ISOSpeed, 0, 4, &iso), EDS_ERR_OK);
    EXPECT_EQ(iso, allowed);
    Pump();
    // Kind 1 stands for property events in the recorder, and kind 2 for object events.
    ASSERT_EQ(recorder.count(1, kEdsPropertyEvent_PropertyChanged), 1);
    EXPECT_EQ(recorder.events[0].prop, static_cast<uint32_t>(kEdsPropID_ISOSpeed));
    const uint32_t mode = 1;
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_AEMode, 0, 4, &mode), EDS_ERR_PROTECTION_VIOLATION);

    char text[256];
    // The fill shows how far the call writes. The id has 12 characters at 0 to 11 and its NUL at
    // 12, so index 13 must still hold an 'x' although the buffer size given was 256.
    std::memset(text, 'x', sizeof(text));
    ASSERT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_BodyIDEx, 0, 256, text), EDS_ERR_OK);
    EXPECT_STREQ(text, "SIM000000001");
    EXPECT_EQ(text[13], 'x') << "nothing is written past the text's NUL";

    // From here on the session is closed: ordinary property calls must fail, while enabling hidden
    // properties and reading the device info must still work.
    ASSERT_EQ(sdk.EdsCloseSession(cam), EDS_ERR_OK);
    EdsDataType type = 0;
    int32_t size = 0;
    EXPECT_EQ(sdk.EdsGetPropertySize(cam, kEdsPropID_ISOSpeed, 0, &type, &size), EDS_ERR_SESSION_NOT_OPEN);
    // The data written is itself a property id.
    const uint32_t target = kEdsPropID_FixedMovie;
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_HiddenPropertyEnable, 0x1234, 4, &target), EDS_ERR_OK)
        << "hidden properties are enabled without a session";
    EdsDeviceInfo device{};
    ASSERT_EQ(sdk.EdsGetDeviceInfo(cam, &device), EDS_ERR_OK);
    EXPECT_STREQ(device.szDeviceDescription, "SIM Camera A");
    EXPECT_STREQ(device.szPortName, "sim-usb:001:004");
}

TEST_F(CameraTest, CloseRestoresSaveToAndTheOutputDevice) {
    StartWith("");
    EdsRef cam = OpenCamera();
    const uint32_t host = kEdsSaveTo_Host;
    // The output device is a set of bits: the PC bit is added to bit 0 here, and the last check
    // looks at the PC bit alone because other bits may stay set.
    const uint32_t pc = 1 | kEdsEvfOutputDevice_PC;
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_SaveTo, 0, 4, &host), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Evf_OutputDevice, 0, 4, &pc), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsCloseSession(cam), EDS_ERR_OK);
    // The values can be read only within a session, so it is opened again; what is read is then
    // what the close left behind.
    ASSERT_EQ(sdk.EdsOpenSession(cam), EDS_ERR_OK);
    uint32_t v = 0;
    ASSERT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_SaveTo, 0, 4, &v), EDS_ERR_OK);
    EXPECT_EQ(v, static_cast<uint32_t>(kEdsSaveTo_Camera));
    ASSERT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_Evf_OutputDevice, 0, 4, &v), EDS_ERR_OK);
    EXPECT_EQ(v & kEdsEvfOutputDevice_PC, 0u);
}

TEST_F(CameraTest, ACardsNextNumberLetsANewShotRepeatAnOlderFilesName) {
    // The card already holds number 5 in another folder, and its counter is set to 5 as well, so
    // the next shot must take a name that is in use on the card.
    StartWith(R"({"models":{"A":{"shutter":{"capture_ms":0,"busy_after_shot_ms":0}}},
                  "cameras":[{"cards":[{"next_number":5,
                                        "files":{"DCIM/099SIMCM":[{"name":"IMG_0005.JPG","bytes":4096}]}}]}]})");
    EdsRef cam = OpenCamera();
    // The older file is not found by this lookup. That is what makes the same lookup after the
    // shot prove that a new file exists.
    ASSERT_EQ(FindFile(cam, "IMG_0005.JPG"), nullptr);
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
    EdsRef shot = FindFile(cam, "IMG_0005.JPG");
    ASSERT_NE(shot, nullptr);
    EdsDirectoryItemInfo info{};
    ASSERT_EQ(sdk.EdsGetDirectoryItemInfo(shot, &info), EDS_ERR_OK);
    // The older file has 4096 bytes, so another size confirms that the item found is the new
    // picture.
    EXPECT_NE(info.size, 4096u);
    // The shot took number 5 itself and did not move on to the next free number.
    EXPECT_EQ(FindFile(cam, "IMG_0006.JPG"), nullptr);
}

TEST_F(CameraTest, FormatEmptiesTheCardAndKeepsTheNumbering) {
    // Free space starts 100,000 KiB below the capacity, so the format has a visible difference to
    // make up.
    StartWith(R"({"models":{"A":{"shutter":{"capture_ms":0,"busy_after_shot_ms":0}}},
                  "cameras":[{"cards":[{"capacity_kib":1000000,"free_kib":900000,
                                        "files":{"DCIM/100SIMCM":["IMG_0041.JPG"]}}]}]})");
    EdsRef cam = OpenCamera();
    EdsRef vol = Child(cam, 0);
    ASSERT_EQ(sdk.EdsFormatVolume(vol), EDS_ERR_OK);
    EdsVolumeInfo info{};
    ASSERT_EQ(sdk.EdsGetVolumeInfo(vol, &info), EDS_ERR_OK);
    EXPECT_EQ(info.freeSpaceInBytes, info.maxCapacity);
    EXPECT_EQ(FindFile(cam, "IMG_0041.JPG"), nullptr);
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
    // The highest file was number 41. It is gone after the format, yet the next shot is 42 and not
    // 1.
    EdsRef shot = FindFile(cam, "IMG_0042.JPG");
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(sdk.EdsDeleteDirectoryItem(shot), EDS_ERR_OK);
    EXPECT_EQ(FindFile(cam, "IMG_0042.JPG"), nullptr);
    Pump();
    EXPECT_EQ(recorder.Refs(kEdsObjectEvent_VolumeInfoChanged).size(), 1u);
    EXPECT_EQ(recorder.Refs(kEdsObjectEvent_VolumeInfoChanged)[0], vol) << "the volume keeps its handle";
    // Events of kind 2 each brought a reference, including the one to the volume. They have to be
    // released first, or the last release of the volume below could not return 0.
    for (const auto& e : recorder.events) {
        if (e.kind == 2) {
            sdk.EdsRelease(e.ref);
        }
    }
    sdk.EdsRelease(shot);
    // EdsRelease returns the count that remains, so 0 shows that the format and its event left no
    // extra reference to the volume.
    EXPECT_EQ(sdk.EdsRelease(vol), 0u);
}

TEST_F(CameraTest, LiveViewPictureIsADecodableFrameWithTheGeometry) {
    StartWith(
        R"({"clock":"manual","models":{"A":{"evf":{"width":320,"height":240,"fps":10,"warmup_ms":50}}}})");
    Lumiq::Testing::TempDirectory dir;
    EdsRef cam = OpenCamera();
    const std::string path = (dir.Path() / "lv.jpg").string();
    // Asks for one live view frame, written through a stream to the file at path. The extra retain
    // and release around the download cancel out, leaving the one creation reference on the image
    // and on the stream. Both go back to the caller, who must pass them to finish before the next
    // call, because image is overwritten each time.
    auto picture = [&](EdsRef& image) {
        EdsRef stream = nullptr;
        EXPECT_EQ(sdk.EdsCreateFileStream(path.c_str(), 1, 2, &stream), EDS_ERR_OK);
        EXPECT_EQ(sdk.EdsSeek(stream, 0, 1), EDS_ERR_OK);
        EXPECT_EQ(sdk.EdsCreateEvfImageRef(stream, &image), EDS_ERR_OK);
        sdk.EdsRetain(stream);
        sdk.EdsRetain(image);
        const EdsError r = sdk.EdsDownloadEvfImage(cam, image);
        sdk.EdsRelease(stream);
        sdk.EdsRelease(image);
        return std::make_pair(r, stream);
    };
    // Releases the image before the stream. Both counts must reach 0, so a frame, delivered or
    // refused, leaves nothing holding either of them.
    auto finish = [&](EdsRef image, EdsRef stream) {
        EXPECT_EQ(sdk.EdsRelease(image), 0u);
        EXPECT_EQ(sdk.EdsRelease(stream), 0u);
    };
    EdsRef image = nullptr;
    auto [off, s0] = picture(image);
    EXPECT_EQ(off, EDS_ERR_OBJECT_NOTREADY) << "live view is off";
    finish(image, s0);
    // Autofocus in live view is refused while live view is off; the same command succeeds at the
    // end of the test, once it is on.
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_DoEvfAf, 1), EDS_ERR_DEVICE_INVALID_PARAMETER);

    const uint32_t on = 1;
    const uint32_t pc = 1 | kEdsEvfOutputDevice_PC;
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Evf_Mode, 0, 4, &on), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Evf_OutputDevice, 0, 4, &pc), EDS_ERR_OK);
    auto [warming, s1] = picture(image);
    EXPECT_EQ(warming, EDS_ERR_OBJECT_NOTREADY) << "warm-up after the PC bit";
    finish(image, s1);
    // Exactly the warm-up time from the scenario, so the frame must be available at 50 ms and not
    // later.
    Control(R"({"action":"advance_clock","ms":50})");
    const EdsPoint position{600, 400};
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Evf_ZoomPosition, 0, 8, &position), EDS_ERR_OK);
    // The zoom frame is 1200 wide in a 6000 wide picture, so x may be 4800 at most; this is 4801,
    // one too far.
    const EdsPoint outside{6000 - 1200 + 1, 0};
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Evf_ZoomPosition, 0, 8, &outside),
              EDS_ERR_INVALID_PARAMETER);
    auto [ready, s2] = picture(image);
    ASSERT_EQ(ready, EDS_ERR_OK);
    EdsSize coord{};
    EdsRect rect{};
    ASSERT_EQ(sdk.EdsGetPropertyData(image, kEdsPropID_Evf_CoordinateSystem, 0, 8, &coord), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsGetPropertyData(image, kEdsPropID_Evf_ZoomRect, 0, 16, &rect), EDS_ERR_OK);
    EXPECT_EQ(coord.width, 6000);
    EXPECT_EQ(coord.height, 4000);
    // Still the accepted position: the refused write in between must not have moved it.
    EXPECT_EQ(rect.point.x, 600);
    EXPECT_EQ(rect.size.width, 1200);
    EXPECT_EQ(rect.size.height, 800);
    finish(image, s2);
    // Read after finish has released the stream, so the file is no longer held open through it.
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(jpeg.empty());
    tjhandle tj = tjInitDecompress();
    // Only the JPEG header is decoded. Its size must be the 320 x 240 of the scenario, not the
    // 6000 x 4000 of the coordinate system.
    int w = 0, h = 0, sub = 0, colors = 0;
    EXPECT_EQ(tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &colors), 0);
    tjDestroy(tj);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // At 10 frames per second a new frame is due every 100 ms, and the clock has not moved since
    // the last one.
    auto [tooSoon, s3] = picture(image);
    EXPECT_EQ(tooSoon, EDS_ERR_OBJECT_NOTREADY) << "polled faster than the frame rate";
    finish(image, s3);

    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_DoEvfAf, 1), EDS_ERR_OK);
}

TEST_F(CameraTest, PicturesArePaddedToTheirConfiguredSizeAndStayDecodable) {
    // With 0 the picture keeps the size it was encoded to, so that is not checked. The other value
    // is 5 x 1,048,576 + 1, one byte over 5 MiB, and must be met to the byte.
    for (const uint64_t padTo : {0ull, 5242881ull}) {
        SCOPED_TRACE(padTo);
        StartWith(
            R"({"models":{"A":{"shutter":{"capture_ms":0},"outputs":{"jpeg":{"width":640,"height":480,"pad_to":)" +
            std::to_string(padTo) + "}}}}}");
        EdsRef cam = OpenCamera();
        ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
        EdsRef item = FindFile(cam, "IMG_0001.JPG");
        ASSERT_NE(item, nullptr);
        EdsDirectoryItemInfo info{};
        ASSERT_EQ(sdk.EdsGetDirectoryItemInfo(item, &info), EDS_ERR_OK);
        if (padTo > 0) {
            EXPECT_EQ(info.size, padTo);
        }
        std::vector<unsigned char> jpeg(info.size);
        // Reads the stored bytes directly, without a stream or a download; the size from the item
        // info is the whole content.
        ASSERT_EQ(sdk.EdsSimReadContent(item, 0, jpeg.data(), jpeg.size()), EDS_ERR_OK);
        tjhandle tj = tjInitDecompress();
        // Three bytes for each pixel. The pitch of 0 passed below means rows without gaps, which
        // matches this buffer of 921,600 bytes.
        std::vector<unsigned char> rgb(640 * 480 * 3);
        EXPECT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), rgb.data(), 640, 0, 480, TJPF_RGB, 0), 0)
            << tjGetErrorStr2(tj);
        tjDestroy(tj);
        // The metadata has to lie within the first 400 bytes, ahead of any padding; the minimum
        // keeps the range valid for a shorter file.
        const std::string text(jpeg.begin(), jpeg.begin() + std::min<std::ptrdiff_t>(std::ssize(jpeg), 400));
        EXPECT_NE(text.find(R"("body_id":"SIM000000001")"), std::string::npos) << "metadata comment";
        EXPECT_NE(text.find(R"("file":"IMG_0001.JPG")"), std::string::npos);
        sdk.EdsRelease(item);
        // Each size needs a simulator of its own, so the fixture is torn down by hand and its
        // members are reset for the next StartWith. GoogleTest calls TearDown once more after the
        // loop and then finds nothing started. The item is released before this, while the SDK is
        // still up.
        TearDown();
        started_ = false;
        cameras_.clear();
        list_ = nullptr;
    }
}

TEST_F(CameraTest, MovieNeedsMovieModeAndTheSwitchIsBusyWhileFinalising) {
    StartWith(R"({"clock":"manual","models":{"A":{"movie":{"bytes_per_s":1000000,"max_bytes":3000000,
                  "finalize_ms":100,"select_off_busy_ms":50}}}})");
    EdsRef cam = OpenCamera();
    // Delivers the events that follow the open so they can be dropped before recording starts.
    Control(R"({"action":"advance_clock","ms":100})");
    Pump();
    recorder.events.clear();
    const uint32_t start = kEdsRecord_Start;
    const uint32_t stop = kEdsRecord_Stop;
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Record, 0, 4, &start), EDS_ERR_DEVICE_INVALID_PARAMETER);
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_MovieSelectSwON, 0), EDS_ERR_OK);
    // Switching to movie mode shows in this property, which reads 1 from then on.
    uint32_t fixed = 0;
    ASSERT_EQ(sdk.EdsGetPropertyData(cam, kEdsPropID_FixedMovie, 0, 4, &fixed), EDS_ERR_OK);
    EXPECT_EQ(fixed, 1u);
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Record, 0, 4, &start), EDS_ERR_OK);
    Control(R"({"action":"advance_clock","ms":5000})");
    ASSERT_EQ(sdk.EdsSetPropertyData(cam, kEdsPropID_Record, 0, 4, &stop), EDS_ERR_OK);
    // Times from the stop: at 0 ms the switch is busy, at 50 ms it can be turned off, and at 100
    // ms the file appears. Leaving movie mode in between does not lose the movie.
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_MovieSelectSwOFF, 0), EDS_ERR_DEVICE_BUSY);
    Control(R"({"action":"advance_clock","ms":50})");
    EXPECT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_MovieSelectSwOFF, 0), EDS_ERR_OK);
    Pump();
    EXPECT_EQ(recorder.count(2, kEdsObjectEvent_DirItemCreated), 0) << "the file is still being finalised";
    Control(R"({"action":"advance_clock","ms":50})");
    Pump();
    const auto refs = recorder.Refs(kEdsObjectEvent_DirItemCreated);
    ASSERT_EQ(refs.size(), 1u);
    EdsDirectoryItemInfo info{};
    ASSERT_EQ(sdk.EdsGetDirectoryItemInfo(refs[0], &info), EDS_ERR_OK);
    EXPECT_STREQ(info.szFileName, "MVI_0001.MP4");
    EXPECT_EQ(info.size, 3000000u) << "5 s at 1 MB/s, capped";
    sdk.EdsRelease(refs[0]);
}

// One write to a text property that holds "old" before, with the answer and the text expected
// afterwards.
struct TextWriteCase {
    const char* name;
    std::string bytes;  // exactly what is written, its size the write's size
    EdsError result;
    std::string stored;  // the text read back afterwards
};

// GoogleTest finds this function by the argument's type, so it must stay in the same namespace as
// the struct. It prints the case's name instead of the raw bytes.
void PrintTo(const TextWriteCase& c, std::ostream* out) {
    *out << c.name;
}

class TextWriteTest : public SimTest, public ::testing::WithParamInterface<TextWriteCase> {};

TEST_P(TextWriteTest, TextIsTakenWithOrWithoutANulAndStoredUpToTheFirstNul) {
    const auto& c = GetParam();
    StartWith(R"({"models":{"A":{"properties":{"0x2000":{"type":"String","text":"old","access":2}}}}})");
    EdsRef cam = OpenCamera();
    // The size passed is the string's own length, so a NUL counts only where the case contains
    // one.
    EXPECT_EQ(sdk.EdsSetPropertyData(cam, 0x2000, 0, static_cast<int32_t>(c.bytes.size()), c.bytes.data()),
              c.result);
    char text[256];
    // With this fill a missing NUL would show up as trailing 'x' characters, and strnlen keeps the
    // search for it inside the buffer. The longest text, 255 characters and a NUL, fills all 256
    // bytes.
    std::memset(text, 'x', sizeof(text));
    ASSERT_EQ(sdk.EdsGetPropertyData(cam, 0x2000, 0, sizeof(text), text), EDS_ERR_OK);
    EXPECT_EQ(std::string(text, strnlen(text, sizeof(text))), c.stored);
}

// The explicit lengths 9 and 5 keep the NULs, which a plain literal would cut off. The limit is on
// bytes written, not on the text: 255 characters pass, but the same 255 with a NUL make 256 and
// are refused. A refused write leaves "old", while an empty one succeeds and clears it.
INSTANTIATE_TEST_SUITE_P(
    Writes, TextWriteTest,
    ::testing::Values(TextWriteCase{"WithItsNul", std::string("Studio 1\0", 9), EDS_ERR_OK, "Studio 1"},
                      TextWriteCase{"WithoutANul", "Studio 1", EDS_ERR_OK, "Studio 1"},
                      TextWriteCase{"EmbeddedNul", std::string("ab\0cd", 5), EDS_ERR_OK, "ab"},
                      TextWriteCase{"Empty", "", EDS_ERR_OK, ""},
                      TextWriteCase{"FullLengthWithoutANul", std::string(255, 'n'), EDS_ERR_OK,
                                    std::string(255, 'n')},
                      TextWriteCase{"FullLengthAndANul", std::string(255, 'n') + std::string(1, '\0'),
                                    EDS_ERR_INVALID_LENGTH, "old"},
                      TextWriteCase{"OverFullLength", std::string(256, 'n'), EDS_ERR_INVALID_LENGTH, "old"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiq::Sim
