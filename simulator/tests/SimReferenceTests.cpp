// Reference counts per object kind, stale handles, stable identities.
#include <cstdint>
#include <functional>
#include <string>

#include "simulator/tests/SimHarness.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiq::Sim {
namespace {

// The answer of EdsRetain and EdsRelease when they refuse a handle.
constexpr uint32_t kFailed = 0xFFFFFFFFu;

class ReferenceTest : public SimTest {};

// Runs the same count sequence on every kind in the table, then checks that the dead handle is
// refused, reported and no longer counted as live.
TEST_F(ReferenceTest, EveryKindCountsUpAndDownToZeroAndThenIsStale) {
    StartWith(
        R"({"cameras":[{"cards":[{"files":{"DCIM/100SIMCM":["IMG_0001.JPG"]}}]}, {"port":"sim-usb:001:005"}]})");
    Lumiq::Testing::TempDirectory dir;
    const std::string streamPath = (dir.Path() / "s.bin").string();
    EdsRef cam = OpenCamera();
    struct Case {
        const char* kind;
        std::function<EdsRef()> make;
        // A call that needs a valid handle of this kind.
        std::function<EdsError(EdsRef)> use;
    };
    // Each `make` must return an object nobody else references, or the first retain would not give
    // 2. That is why the camera row takes index 1: OpenCamera already holds a reference to index
    // 0.
    const std::vector<Case> cases = {
        {"camera list",
         [&] {
             EdsRef l = nullptr;
             EXPECT_EQ(sdk.EdsGetCameraList(&l), EDS_ERR_OK);
             return l;
         },
         [&](EdsRef r) {
             int32_t n = 0;
             return sdk.EdsGetChildCount(r, &n);
         }},
        {"camera", [&] { return Child(list_, 1); },
         [&](EdsRef r) {
             EdsDeviceInfo d{};
             return sdk.EdsGetDeviceInfo(r, &d);
         }},
        {"volume", [&] { return Child(cam, 0); },
         [&](EdsRef r) {
             EdsVolumeInfo v{};
             return sdk.EdsGetVolumeInfo(r, &v);
         }},
        {"folder",
         [&] {
             // The volume is released before the folder is returned, so the folder must stay
             // usable without the caller holding its parent.
             EdsRef vol = Child(cam, 0);
             EdsRef dcim = Child(vol, 0);
             sdk.EdsRelease(vol);
             return dcim;
         },
         [&](EdsRef r) {
             EdsDirectoryItemInfo i{};
             return sdk.EdsGetDirectoryItemInfo(r, &i);
         }},
        {"file item", [&] { return FindFile(cam, "IMG_0001.JPG"); },
         [&](EdsRef r) {
             EdsDirectoryItemInfo i{};
             return sdk.EdsGetDirectoryItemInfo(r, &i);
         }},
        {"stream",
         [&] {
             EdsRef s = nullptr;
             EXPECT_EQ(sdk.EdsCreateFileStream(streamPath.c_str(), 1, 2, &s), EDS_ERR_OK);
             return s;
         },
         [&](EdsRef r) { return sdk.EdsSeek(r, 0, 1); }},
    };
    // Taken after OpenCamera so that the camera and its list are included. Each row must come back
    // to this number before the next starts.
    const int32_t baseline = sdk.EdsSimLiveObjectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EdsRef ref = c.make();
        ASSERT_NE(ref, nullptr);
        // The count goes 1 on creation, 2 here, 1 after the first release and 0 after the second.
        // The successful use in between shows that the last remaining reference keeps the object
        // valid.
        EXPECT_EQ(sdk.EdsRetain(ref), 2u);
        EXPECT_EQ(sdk.EdsRelease(ref), 1u);
        EXPECT_EQ(c.use(ref), EDS_ERR_OK);
        EXPECT_EQ(sdk.EdsRelease(ref), 0u);
        EXPECT_EQ(sdk.EdsRelease(ref), kFailed);
        EXPECT_EQ(sdk.EdsRetain(ref), kFailed);
        // Read after the refused release and retain above, which add violations of their own, so
        // the difference below belongs to the single use.
        const auto before = sdk.EdsSimViolationCount();
        EXPECT_EQ(c.use(ref), EDS_ERR_INVALID_HANDLE);
        EXPECT_EQ(sdk.EdsSimViolationCount(), before + 1);
        char text[256];
        sdk.EdsSimLastViolation(text, sizeof(text));
        EXPECT_NE(std::string(text).find("which was released"), std::string::npos) << text;
        EXPECT_EQ(sdk.EdsSimLiveObjectCount(), baseline);
    }
    EXPECT_EQ(sdk.EdsRelease(nullptr), kFailed);
}

// Ordinary calls tell a handle that was never issued from one that was released: both get the
// invalid-handle error, but only the released one counts as a violation.
TEST_F(ReferenceTest, NullOrNeverIssuedHandleIsRefusedWithoutAViolation) {
    StartWith("");
    for (const EdsRef ref :
         {static_cast<EdsRef>(nullptr), reinterpret_cast<EdsRef>(static_cast<std::uintptr_t>(0x7FFFFFF0))}) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(ref));
        const auto before = sdk.EdsSimViolationCount();
        EdsDeviceInfo info{};
        EXPECT_EQ(sdk.EdsGetDeviceInfo(ref, &info), EDS_ERR_INVALID_HANDLE);
        int32_t count = 0;
        EXPECT_EQ(sdk.EdsGetChildCount(ref, &count), EDS_ERR_INVALID_HANDLE);
        EXPECT_EQ(sdk.EdsSimViolationCount(), before);
    }
}

// Retain and release are stricter than the calls in the test above: even a null or never issued
// handle adds a violation, with the function's name in the text.
TEST_F(ReferenceTest, RetainOrReleaseOfAHandleThatIsNotLiveIsAViolation) {
    StartWith("");
    EdsRef stale = nullptr;
    ASSERT_EQ(sdk.EdsGetCameraList(&stale), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsRelease(stale), 0u);
    struct Case {
        const char* what;
        EdsRef ref;
    };
    const Case cases[] = {{"released", stale},
                          {"never issued", reinterpret_cast<EdsRef>(static_cast<std::uintptr_t>(0x7FFF0))},
                          {"null", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both functions are tried on each handle, with the violation count read afresh each time
        // so that each call must add exactly one.
        for (const bool retain : {true, false}) {
            const auto before = sdk.EdsSimViolationCount();
            EXPECT_EQ(retain ? sdk.EdsRetain(c.ref) : sdk.EdsRelease(c.ref), kFailed);
            EXPECT_EQ(sdk.EdsSimViolationCount(), before + 1);
            char text[256];
            sdk.EdsSimLastViolation(text, sizeof(text));
            EXPECT_NE(std::string(text).find(retain ? "EdsRetain" : "EdsRelease"), std::string::npos) << text;
            EXPECT_NE(std::string(text).find("not live"), std::string::npos) << text;
        }
    }
    // Zero rather than a baseline, because no camera was opened and the only list was released.
    EXPECT_EQ(sdk.EdsSimLiveObjectCount(), 0);
}

TEST_F(ReferenceTest, FaultResultStandsForTheCountWithoutAViolation) {
    // The rule applies to the second EdsRelease call only. The count is 2 after the retain; call
    // one gives 1, call two returns the rule's value and leaves 1, and call three gives 0. Had
    // call two released anything, call three would have failed.
    StartWith(R"({"faults":[{"fn":"EdsRelease","calls":[2],"result":"0xFFFFFFFF"}]})");
    EdsRef list = nullptr;
    ASSERT_EQ(sdk.EdsGetCameraList(&list), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsRetain(list), 2u);
    const auto before = sdk.EdsSimViolationCount();
    EXPECT_EQ(sdk.EdsRelease(list), 1u);
    EXPECT_EQ(sdk.EdsRelease(list), kFailed) << "the rule's result; nothing released";
    EXPECT_EQ(sdk.EdsSimViolationCount(), before);
    EXPECT_EQ(sdk.EdsRelease(list), 0u);
}

// Asking twice for a live volume gives the same handle with a count of 2, so it takes two releases
// to end it. A volume fetched after that gets a different value, which keeps the old handle
// recognisable as stale.
TEST_F(ReferenceTest, SameVolumeKeepsItsValueWhileReferencedAndNeverReusesOne) {
    StartWith("");
    EdsRef cam = OpenCamera();
    EdsRef first = Child(cam, 0);
    EdsRef again = Child(cam, 0);
    EXPECT_EQ(first, again);
    EXPECT_EQ(sdk.EdsRelease(again), 1u);
    EXPECT_EQ(sdk.EdsRelease(first), 0u);
    EdsRef fresh = Child(cam, 0);
    // `first` is compared only as a value here; its object is already gone.
    EXPECT_NE(fresh, first);
    EXPECT_EQ(sdk.EdsRelease(fresh), 0u);
}

TEST_F(ReferenceTest, LiveViewImageHoldsOneStreamReference) {
    StartWith("");
    Lumiq::Testing::TempDirectory dir;
    const std::string path = (dir.Path() / "lv.jpg").string();
    EdsRef stream = nullptr;
    EdsRef image = nullptr;
    ASSERT_EQ(sdk.EdsCreateFileStream(path.c_str(), 1, 2, &stream), EDS_ERR_OK);
    ASSERT_EQ(sdk.EdsCreateEvfImageRef(stream, &image), EDS_ERR_OK);
    // One reference from creation, one held by the image and one from this retain make 3.
    EXPECT_EQ(sdk.EdsRetain(stream), 3u);
    EXPECT_EQ(sdk.EdsRelease(stream), 2u);
    // Freeing the image also drops its stream reference, taking the stream from 2 to 1, so the
    // next release reaches zero.
    EXPECT_EQ(sdk.EdsRelease(image), 0u);
    EXPECT_EQ(sdk.EdsRelease(stream), 0u);
}

TEST_F(ReferenceTest, ObjectEventReferenceArrivesOwnedByTheReceiver) {
    // With no capture time the new item's event is expected by the single Pump below, without
    // waiting.
    StartWith(R"({"models":{"A":{"shutter":{"capture_ms":0}}}})");
    EdsRef cam = OpenCamera();
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton,
                                 CameraCommand_ShutterButton_Completely_NonAF),
              EDS_ERR_OK);
    sdk.EdsSendCommand(cam, kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF);
    Pump();
    const auto refs = recorder.Refs(kEdsObjectEvent_DirItemCreated);
    ASSERT_EQ(refs.size(), 1u);
    // A retain giving 2 shows the event delivered exactly one reference. The recorder does not
    // release it, so the test does, down to zero.
    EXPECT_EQ(sdk.EdsRetain(refs[0]), 2u);
    EXPECT_EQ(sdk.EdsRelease(refs[0]), 1u);
    EXPECT_EQ(sdk.EdsRelease(refs[0]), 0u);
}

TEST_F(ReferenceTest, TerminateReportsReferencesStillAlive) {
    StartWith("");
    EdsRef list = nullptr;
    ASSERT_EQ(sdk.EdsGetCameraList(&list), EDS_ERR_OK);
    // The list is still referenced at this point, so terminating must add one violation, and its
    // text must name the kind of object.
    const auto before = sdk.EdsSimViolationCount();
    ASSERT_EQ(sdk.EdsTerminateSDK(), EDS_ERR_OK);
    // Stops TearDown from using the SDK and terminating it a second time.
    started_ = false;
    EXPECT_EQ(sdk.EdsSimViolationCount(), before + 1);
    char text[256];
    sdk.EdsSimLastViolation(text, sizeof(text));
    EXPECT_NE(std::string(text).find("camera list"), std::string::npos) << text;
    EXPECT_EQ(sdk.EdsSimLiveObjectCount(), 0);
}

}  // namespace
}  // namespace Lumiq::Sim
