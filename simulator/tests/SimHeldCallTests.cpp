// Objects released by another thread while a call is held by a fault's delay: the held call
// answers as for a stale handle and never touches the freed object.
#include <chrono>
#include <functional>
#include <thread>

#include "simulator/tests/SimHarness.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiq::Sim::Testing {
namespace {

constexpr uint32_t kFailed = 0xFFFFFFFFu;

// What one case holds: the object another thread releases, the call held on it, and what
// else the case made (released afterwards).
struct HeldCall {
    EdsRef target = nullptr;
    std::function<uint32_t()> call;
    std::vector<EdsRef> others;
};

class HeldCallTest;

struct HeldCallCase {
    const char* name;
    const char* fn;
    uint32_t expected;
    std::function<HeldCall(HeldCallTest&)> prepare;
};

void PrintTo(const HeldCallCase& c, std::ostream* out) {
    *out << c.name;
}

class HeldCallTest : public SimTest, public ::testing::WithParamInterface<HeldCallCase> {
  public:
    // The second camera, of a new list, without handlers or a session (the list comes back in
    // `others`).
    EdsRef BareCamera(std::vector<EdsRef>& others) {
        EdsRef list = nullptr;
        EXPECT_EQ(sdk.EdsGetCameraList(&list), EDS_ERR_OK);
        others.push_back(list);
        return Child(list, 1);
    }
    EdsRef Stream(const char* name) {
        const std::string path = (dir_.Path() / name).string();
        EdsRef stream = nullptr;
        EXPECT_EQ(sdk.EdsCreateFileStream(path.c_str(), 1, 2, &stream), EDS_ERR_OK);
        return stream;
    }
    EdsRef LiveViewImage(EdsRef stream) {
        EdsRef image = nullptr;
        EXPECT_EQ(sdk.EdsCreateEvfImageRef(stream, &image), EDS_ERR_OK);
        return image;
    }
    EdsRef OpenedCamera() { return camera_; }
    EdsRef Volume() { return Child(camera_, 0); }
    EdsRef Picture() { return FindFile(camera_, "IMG_0001.JPG"); }

    void SetUp() override {
        StartWith(R"({"cameras":[{"cards":[{"files":{"DCIM/100SIMCM":["IMG_0001.JPG"]}}]},
                                   {"port":"sim-usb:001:005"}]})");
        camera_ = OpenCamera();
    }

  private:
    Lumiq::Testing::TempDirectory dir_;
    EdsRef camera_ = nullptr;
};

TEST_P(HeldCallTest, ReleaseDuringTheDelayAnswersAsAStaleHandle) {
    const auto& c = GetParam();
    const int32_t baseline = sdk.EdsSimLiveObjectCount();
    HeldCall held = c.prepare(*this);
    ASSERT_NE(held.target, nullptr);
    Control(std::string(R"({"action":"add_fault","fault":{"fn":")") + c.fn + R"(","delay_ms":400}})");

    uint32_t result = 0;
    std::thread caller([&] { result = held.call(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sdk.EdsSimHeldCallCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    const bool heldWhenReleased = sdk.EdsSimHeldCallCount() == 1;
    for (uint32_t count = sdk.EdsRelease(held.target); count != 0 && count != kFailed;
         count = sdk.EdsRelease(held.target)) {
    }
    const bool stillHeld = sdk.EdsSimHeldCallCount() == 1;
    caller.join();
    ASSERT_TRUE(heldWhenReleased) << "the call never reached its delay";
    ASSERT_TRUE(stillHeld) << "the delay ended before the release (a very slow machine?)";
    EXPECT_EQ(result, c.expected);

    Control(R"({"action":"clear_faults"})");
    for (auto it = held.others.rbegin(); it != held.others.rend(); ++it) {
        EXPECT_EQ(sdk.EdsRelease(*it), 0u);
    }
    EXPECT_EQ(sdk.EdsSimLiveObjectCount(), baseline) << "every reference given back";
}

const HeldCallCase kHeldCallCases[] = {
    {"ChildCountOfAVolume", "EdsGetChildCount", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         EdsRef volume = t.Volume();
         return HeldCall{volume,
                         [&t, volume] {
                             int32_t n = 0;
                             return Lib().EdsGetChildCount(volume, &n);
                         },
                         {}};
     }},
    {"ChildOfACameraList", "EdsGetChildAtIndex", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         EdsRef list = nullptr;
         EXPECT_EQ(Lib().EdsGetCameraList(&list), EDS_ERR_OK);
         return HeldCall{list,
                         [&t, list] {
                             EdsRef child = nullptr;
                             return Lib().EdsGetChildAtIndex(list, 0, &child);
                         },
                         {}};
     }},
    {"DeviceInfoOfACamera", "EdsGetDeviceInfo", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         HeldCall held;
         EdsRef camera = t.BareCamera(held.others);
         held.target = camera;
         held.call = [&t, camera] {
             EdsDeviceInfo info{};
             return Lib().EdsGetDeviceInfo(camera, &info);
         };
         return held;
     }},
    {"RetainOfAVolume", "EdsRetain", kFailed,
     [](HeldCallTest& t) {
         EdsRef volume = t.Volume();
         return HeldCall{volume, [&t, volume] { return Lib().EdsRetain(volume); }, {}};
     }},
    {"CommandToACamera", "EdsSendCommand", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         HeldCall held;
         EdsRef camera = t.BareCamera(held.others);
         held.target = camera;
         held.call = [&t, camera] {
             return Lib().EdsSendCommand(camera, kEdsCameraCommand_ExtendShutDownTimer, 0);
         };
         return held;
     }},
    {"PropertyReadOfACamera", "EdsGetPropertyData", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         HeldCall held;
         EdsRef camera = t.BareCamera(held.others);
         held.target = camera;
         held.call = [&t, camera] {
             uint32_t iso = 0;
             return Lib().EdsGetPropertyData(camera, kEdsPropID_ISOSpeed, 0, 4, &iso);
         };
         return held;
     }},
    {"PropertyWriteToACamera", "EdsSetPropertyData", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         HeldCall held;
         EdsRef camera = t.BareCamera(held.others);
         held.target = camera;
         held.call = [&t, camera] {
             const uint32_t iso = 0x48;
             return Lib().EdsSetPropertyData(camera, kEdsPropID_ISOSpeed, 0, 4, &iso);
         };
         return held;
     }},
    {"PropertySizeOfALiveViewImage", "EdsGetPropertySize", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         HeldCall held;
         EdsRef stream = t.Stream("size.jpg");
         held.others.push_back(stream);
         EdsRef image = t.LiveViewImage(stream);
         held.target = image;
         held.call = [&t, image] {
             EdsDataType type = 0;
             int32_t size = 0;
             return Lib().EdsGetPropertySize(image, kEdsPropID_Evf_ZoomRect, 0, &type, &size);
         };
         return held;
     }},
    {"VolumeInfo", "EdsGetVolumeInfo", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         EdsRef volume = t.Volume();
         return HeldCall{volume,
                         [&t, volume] {
                             EdsVolumeInfo info{};
                             return Lib().EdsGetVolumeInfo(volume, &info);
                         },
                         {}};
     }},
    {"ItemInfo", "EdsGetDirectoryItemInfo", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         EdsRef item = t.Picture();
         return HeldCall{item,
                         [&t, item] {
                             EdsDirectoryItemInfo info{};
                             return Lib().EdsGetDirectoryItemInfo(item, &info);
                         },
                         {}};
     }},
    {"DownloadIntoAStream", "EdsDownload", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         HeldCall held;
         EdsRef item = t.Picture();
         held.others.push_back(item);
         EdsRef stream = t.Stream("picture.jpg");
         held.target = stream;
         held.call = [&t, item, stream] { return Lib().EdsDownload(item, 100, stream); };
         return held;
     }},
    {"DownloadCancelOfAnItem", "EdsDownloadCancel", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         EdsRef item = t.Picture();
         return HeldCall{item, [&t, item] { return Lib().EdsDownloadCancel(item); }, {}};
     }},
    {"HandlerOfACamera", "EdsSetObjectEventHandler", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         HeldCall held;
         EdsRef camera = t.BareCamera(held.others);
         held.target = camera;
         held.call = [&t, camera] {
             return Lib().EdsSetObjectEventHandler(camera, kEdsObjectEvent_All, nullptr, nullptr);
         };
         return held;
     }},
    {"LiveViewImageOfAStream", "EdsCreateEvfImageRef", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         EdsRef stream = t.Stream("image.jpg");
         return HeldCall{stream,
                         [&t, stream] {
                             EdsRef image = nullptr;
                             return Lib().EdsCreateEvfImageRef(stream, &image);
                         },
                         {}};
     }},
    {"LiveViewFrameIntoAnImage", "EdsDownloadEvfImage", EDS_ERR_INVALID_HANDLE,
     [](HeldCallTest& t) {
         HeldCall held;
         EdsRef stream = t.Stream("frame.jpg");
         held.others.push_back(stream);
         EdsRef image = t.LiveViewImage(stream);
         held.target = image;
         EdsRef camera = t.OpenedCamera();
         held.call = [&t, camera, image] { return Lib().EdsDownloadEvfImage(camera, image); };
         return held;
     }},
};

INSTANTIATE_TEST_SUITE_P(EntryPoints, HeldCallTest, ::testing::ValuesIn(kHeldCallCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiq::Sim::Testing
