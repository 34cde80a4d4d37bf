// Objects released by another thread while a call is held by a fault's delay: the held call
// answers as for a stale handle and never touches the freed object.
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "simulator/tests/SimHarness.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiq::Sim {
namespace {

// EdsRetain and EdsRelease return a count, not an error code, and this value is their failure
// answer.
constexpr uint32_t kFailed = 0xFFFFFFFFu;

// Declared early because the case struct holds a pointer to a member of the fixture, while the
// fixture needs the case struct as its parameter type.
class HeldCallTest;

using Refs = std::vector<EdsRef>;

// One row per held entry point: `make` builds the object on the test thread, then `call` uses it
// on a second thread while the test thread releases it.
struct HeldCallCase {
    const char* name;
    const char* fn;  // the entry point a delay rule holds
    // EDS_ERR_INVALID_HANDLE where the function returns an error code, kFailed for EdsRetain,
    // which returns a count.
    uint32_t expected;
    // Makes the object another thread releases; what else it makes goes into `others`
    // (released afterwards).
    EdsRef (HeldCallTest::*make)(Refs& others);
    // The held call on it.
    std::function<uint32_t(HeldCallTest&, EdsRef target, const Refs& others)> call;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const HeldCallCase& c, std::ostream* out) {
    *out << c.name;
}

// The makers are public so that the case table, outside the class, can take their addresses. Each
// returns a target holding one reference of its own and leaves helper objects in `others`.
class HeldCallTest : public SimTest, public ::testing::WithParamInterface<HeldCallCase> {
  public:
    EdsRef CameraList(Refs&) {
        EdsRef list = nullptr;
        EXPECT_EQ(sdk.EdsGetCameraList(&list), EDS_ERR_OK);
        return list;
    }
    // The second camera, of a new list (which comes back in `others`), without handlers or a
    // session.
    EdsRef BareCamera(Refs& others) {
        // The list is stored first so that the test gives it back later. Index 1 is the second
        // camera in SetUp's scenario; index 0 is already open as camera_.
        others.push_back(CameraList(others));
        return Child(others.back(), 1);
    }
    EdsRef Volume(Refs&) { return Child(camera_, 0); }
    EdsRef Picture(Refs&) { return FindFile(camera_, "IMG_0001.JPG"); }
    EdsRef Stream(Refs&) {
        // The counter gives each stream its own file, such as stream1 and then stream2.
        const std::string path = (dir_.Path() / ("stream" + std::to_string(++streams_))).string();
        EdsRef stream = nullptr;
        EXPECT_EQ(sdk.EdsCreateFileStream(path.c_str(), 1, 2, &stream), EDS_ERR_OK);
        return stream;
    }
    // A stream to download the card's picture into (the picture comes back in `others`).
    EdsRef StreamForPicture(Refs& others) {
        others.push_back(Picture(others));
        return Stream(others);
    }
    // A live-view image (its stream comes back in `others`).
    EdsRef LiveViewImage(Refs& others) {
        // The image holds a reference to this stream too, so the stream's final release reaches
        // zero only if the freed image gave its reference back.
        EdsRef stream = Stream(others);
        others.push_back(stream);
        EdsRef image = nullptr;
        EXPECT_EQ(sdk.EdsCreateEvfImageRef(stream, &image), EDS_ERR_OK);
        return image;
    }
    EdsRef OpenedCamera() const { return camera_; }

    // The first camera has a card with one picture and gets a session and handlers. The second
    // exists for BareCamera, so a test can release it fully without disturbing camera_.
    void SetUp() override {
        StartWith(R"({"cameras":[{"cards":[{"files":{"DCIM/100SIMCM":["IMG_0001.JPG"]}}]},
                                   {"port":"sim-usb:001:005"}]})");
        camera_ = OpenCamera();
    }

  private:
    Lumiq::Testing::TempDirectory dir_;
    EdsRef camera_ = nullptr;
    int streams_ = 0;
};

// Parks a call in its delay on one thread, drops the last reference to its target on another, then
// checks the call's answer and that no object is left over.
TEST_P(HeldCallTest, ReleaseDuringTheDelayAnswersAsAStaleHandle) {
    const auto& c = GetParam();
    // Taken after SetUp, so the opened camera and its list are part of the baseline and only
    // objects made below can change the count.
    const int32_t baseline = sdk.EdsSimLiveObjectCount();
    Refs others;
    EdsRef target = (this->*c.make)(others);
    ASSERT_NE(target, nullptr);
    // Added only after the target exists, because makers may use the same entry point: for
    // ItemInfo, FindFile itself calls EdsGetDirectoryItemInfo. For that case the text becomes
    // {"action":"add_fault","fault":{"fn":"EdsGetDirectoryItemInfo","delay_ms":400}}.
    Control(std::string(R"({"action":"add_fault","fault":{"fn":")") + c.fn + R"(","delay_ms":400}})");

    uint32_t result = 0;
    // `result` is written by this thread and read only after join, so it needs no lock.
    std::thread caller([&] { result = c.call(*this, target, others); });
    // The deadline keeps the test from hanging when the call never reaches its delay, for instance
    // if the rule does not match.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sdk.EdsSimHeldCallCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    // Stored rather than asserted on the spot: an ASSERT here would return with the thread still
    // joinable, and its destructor would end the whole process.
    const bool heldWhenReleased = sdk.EdsSimHeldCallCount() == 1;
    for (uint32_t count = sdk.EdsRelease(target); count != 0 && count != kFailed;
         count = sdk.EdsRelease(target)) {
    }
    // Read after the last release. If the call is still held now, the whole release happened
    // within the delay and the answer below really is for a freed target.
    const bool stillHeld = sdk.EdsSimHeldCallCount() == 1;
    caller.join();
    ASSERT_TRUE(heldWhenReleased) << "the call never reached its delay";
    ASSERT_TRUE(stillHeld) << "the delay ended before the release (a very slow machine?)";
    EXPECT_EQ(result, c.expected);

    Control(R"({"action":"clear_faults"})");
    // Newest first, the reverse of creation. Each helper should have just the one reference left,
    // so a single release must reach zero.
    for (auto it = others.rbegin(); it != others.rend(); ++it) {
        EXPECT_EQ(sdk.EdsRelease(*it), 0u);
    }
    // Also catches an object created by the held call itself, such as a live-view image made from
    // the freed stream.
    EXPECT_EQ(sdk.EdsSimLiveObjectCount(), baseline) << "every reference given back";
}

// The calls go through Lib() because the fixture's sdk member is protected and these lambdas are
// not members. Names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
const HeldCallCase kHeldCallCases[] = {
    {"ChildCountOfAVolume", "EdsGetChildCount", EDS_ERR_INVALID_HANDLE, &HeldCallTest::Volume,
     [](HeldCallTest&, EdsRef volume, const Refs&) {
         int32_t n = 0;
         return Lib().EdsGetChildCount(volume, &n);
     }},
    {"ChildOfACameraList", "EdsGetChildAtIndex", EDS_ERR_INVALID_HANDLE, &HeldCallTest::CameraList,
     [](HeldCallTest&, EdsRef list, const Refs&) {
         EdsRef child = nullptr;
         return Lib().EdsGetChildAtIndex(list, 0, &child);
     }},
    {"DeviceInfoOfACamera", "EdsGetDeviceInfo", EDS_ERR_INVALID_HANDLE, &HeldCallTest::BareCamera,
     [](HeldCallTest&, EdsRef camera, const Refs&) {
         EdsDeviceInfo info{};
         return Lib().EdsGetDeviceInfo(camera, &info);
     }},
    {"RetainOfAVolume", "EdsRetain", kFailed, &HeldCallTest::Volume,
     [](HeldCallTest&, EdsRef volume, const Refs&) { return Lib().EdsRetain(volume); }},
    {"CommandToACamera", "EdsSendCommand", EDS_ERR_INVALID_HANDLE, &HeldCallTest::BareCamera,
     [](HeldCallTest&, EdsRef camera, const Refs&) {
         return Lib().EdsSendCommand(camera, kEdsCameraCommand_ExtendShutDownTimer, 0);
     }},
    {"PropertyReadOfACamera", "EdsGetPropertyData", EDS_ERR_INVALID_HANDLE, &HeldCallTest::BareCamera,
     [](HeldCallTest&, EdsRef camera, const Refs&) {
         uint32_t iso = 0;
         // The 4 is the byte size of the uint32_t that receives the value.
         return Lib().EdsGetPropertyData(camera, kEdsPropID_ISOSpeed, 0, 4, &iso);
     }},
    {"PropertyWriteToACamera", "EdsSetPropertyData", EDS_ERR_INVALID_HANDLE, &HeldCallTest::BareCamera,
     [](HeldCallTest&, EdsRef camera, const Refs&) {
         const uint32_t iso = 0x48;
         return Lib().EdsSetPropertyData(camera, kEdsPropID_ISOSpeed, 0, 4, &iso);
     }},
    {"PropertySizeOfALiveViewImage", "EdsGetPropertySize", EDS_ERR_INVALID_HANDLE,
     &HeldCallTest::LiveViewImage,
     [](HeldCallTest&, EdsRef image, const Refs&) {
         EdsDataType type = 0;
         int32_t size = 0;
         return Lib().EdsGetPropertySize(image, kEdsPropID_Evf_ZoomRect, 0, &type, &size);
     }},
    {"VolumeInfo", "EdsGetVolumeInfo", EDS_ERR_INVALID_HANDLE, &HeldCallTest::Volume,
     [](HeldCallTest&, EdsRef volume, const Refs&) {
         EdsVolumeInfo info{};
         return Lib().EdsGetVolumeInfo(volume, &info);
     }},
    {"ItemInfo", "EdsGetDirectoryItemInfo", EDS_ERR_INVALID_HANDLE, &HeldCallTest::Picture,
     [](HeldCallTest&, EdsRef item, const Refs&) {
         EdsDirectoryItemInfo info{};
         return Lib().EdsGetDirectoryItemInfo(item, &info);
     }},
    {"DownloadIntoAStream", "EdsDownload", EDS_ERR_INVALID_HANDLE, &HeldCallTest::StreamForPicture,
     [](HeldCallTest&, EdsRef stream, const Refs& others) {
         // others[0] is the picture StreamForPicture stored. It stays referenced, so the
         // invalid-handle answer must come from the stream.
         return Lib().EdsDownload(others[0], 100, stream);
     }},
    {"DownloadCancelOfAnItem", "EdsDownloadCancel", EDS_ERR_INVALID_HANDLE, &HeldCallTest::Picture,
     [](HeldCallTest&, EdsRef item, const Refs&) { return Lib().EdsDownloadCancel(item); }},
    {"HandlerOfACamera", "EdsSetObjectEventHandler", EDS_ERR_INVALID_HANDLE, &HeldCallTest::BareCamera,
     [](HeldCallTest&, EdsRef camera, const Refs&) {
         return Lib().EdsSetObjectEventHandler(camera, kEdsObjectEvent_All, nullptr, nullptr);
     }},
    {"LiveViewImageOfAStream", "EdsCreateEvfImageRef", EDS_ERR_INVALID_HANDLE, &HeldCallTest::Stream,
     [](HeldCallTest&, EdsRef stream, const Refs&) {
         EdsRef image = nullptr;
         return Lib().EdsCreateEvfImageRef(stream, &image);
     }},
    {"LiveViewFrameIntoAnImage", "EdsDownloadEvfImage", EDS_ERR_INVALID_HANDLE, &HeldCallTest::LiveViewImage,
     [](HeldCallTest& t, EdsRef image, const Refs&) {
         // Needs the fixture for its open camera, which stays valid; only the image is released
         // during the delay.
         return Lib().EdsDownloadEvfImage(t.OpenedCamera(), image);
     }},
};

INSTANTIATE_TEST_SUITE_P(EntryPoints, HeldCallTest, ::testing::ValuesIn(kHeldCallCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiq::Sim
