// Library reload after terminate, as the post-terminate clean-up does it.
#include <dlfcn.h>

#include "simulator/tests/SimHarness.hpp"

namespace Lumiq::Sim {
namespace {

class ReloadTest : public SimTest {};

// Takes a picture, shuts the SDK down, closes and reopens the library, then checks that the card's
// content and file numbering carried on while the SDK objects did not.
TEST_F(ReloadTest, CamerasSurviveCloseAndReopenOfTheLibrary) {
    StartWith(R"({"models":{"A":{"shutter":{"capture_ms":0,"busy_after_shot_ms":0}}}})");
    EdsRef cam = OpenCamera();
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
    // Called by hand to release everything before the reload. GoogleTest calls it again after the
    // body, so started_ must be cleared until the SDK is initialised once more.
    TearDown();
    started_ = false;
    // These handles died with the SDK. A list_ left set would make OpenCamera reuse the old list.
    cameras_.clear();
    list_ = nullptr;
    recorder.events.clear();

    // Adds one to the loader's count. Of the two closes that follow, one matches this open and the
    // other gives up the open made by Lib().
    void* again = ::dlopen(LibraryPath(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(again, nullptr);
    ::dlclose(again);
    ::dlclose(again);
    void* reopened = ::dlopen(LibraryPath(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(::dlsym(reopened, "EdsInitializeSDK"), reinterpret_cast<void*>(sdk.EdsInitializeSDK))
        << "the kept addresses stay valid";

    // Initialised directly, not through StartWith, so no scenario is loaded again and the pictures
    // found below must come from the earlier state.
    ASSERT_EQ(sdk.EdsInitializeSDK(), EDS_ERR_OK);
    started_ = true;
    EXPECT_EQ(sdk.EdsSimLiveObjectCount(), 0) << "SDK objects are rebuilt";
    cam = OpenCamera();
    EdsRef first = FindFile(cam, "IMG_0001.JPG");
    EXPECT_NE(first, nullptr) << "the card kept the shot";
    sdk.EdsRelease(first);
    ASSERT_EQ(sdk.EdsSendCommand(cam, kEdsCameraCommand_TakePicture, 0), EDS_ERR_OK);
    EdsRef second = FindFile(cam, "IMG_0002.JPG");
    EXPECT_NE(second, nullptr) << "the numbering continues";
    sdk.EdsRelease(second);
    ::dlclose(reopened);
}

TEST_F(ReloadTest, CallsOutsideTheSdkLifetimeAreViolations) {
    const auto before = sdk.EdsSimViolationCount();
    EXPECT_EQ(sdk.EdsSimLoadScenario(nullptr), EDS_ERR_OK);
    // Pumping before initialisation is the one violation expected here; loading a scenario at this
    // stage is allowed.
    sdk.EdsGetEvent();
    EXPECT_EQ(sdk.EdsSimViolationCount(), before + 1);
    StartWith("");
    EXPECT_EQ(sdk.EdsInitializeSDK(), EDS_ERR_OK) << "a second initialise is harmless";
    EXPECT_EQ(sdk.EdsSimLoadScenario(nullptr), EDS_ERR_INVALID_FN_CALL) << "not while initialised";
}

}  // namespace
}  // namespace Lumiq::Sim
