/*
 * Runs CanonDirectoryOperation against a simulated card with one folder and two files. The fixture
 * walks the card through the operation queue and keeps a reference to the folder levels and files;
 * the tests pass these references to the info and delete calls and compare results, messages and
 * logged errors. Whether a delete took effect is judged by counting the folder's children again,
 * not by the returned result alone. TearDown hands the references back through the same queue.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/Canon/Operations/Impl/CanonDirectoryOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonVolumeOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/SimCameraRig.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using Canon::Testing::SimCameraRig;
using EDSDKLib::EDSDK;
using EDSDKLib::EdsRef;
using Lumiq::Log::LogLevel;

// BIG.CR3 states its size, 12582912 bytes or 12 * 1024 * 1024, while the second file is given by
// name alone. Their order matters: SetUp takes child 0 as the big file and child 1 as the picture.
constexpr const char* kScenario = R"({"cameras": [{"model": "A", "body_id": "SIM000000001", "cards": [
        {"label": "SD1", "files": {"DCIM/100SIMCM": [{"name": "BIG.CR3", "bytes": 12582912}, "IMG_0002.JPG"]}}]}]})";

// The card's tree as the test walks it: DCIM, 100SIMCM and its two files. The test owns the references.
struct CardTree {
    EdsRef dcim = nullptr;
    EdsRef folder = nullptr;
    EdsRef big = nullptr;
    EdsRef picture = nullptr;
};

class CanonDirectoryOperationSimTest : public ::testing::Test {
  protected:
    // The rig must be started before Camera() is asked for, and the camera must exist before its
    // id and volumes can be read. The id is kept because the expected messages contain it.
    void SetUp() override {
        rig_.Start(kScenario, {"SIM000000001"});
        camera_ = rig_.Camera();
        cameraId_ = State::CameraListItemExtensions::GetId(*camera_);
        CanonVolumeOperation volumes(rig_.harness.queue, rig_.harness.services, rig_.Loggers());
        // at(0) throws if the listing came back empty, so the walk below does not begin without a
        // volume.
        const EdsRef volume = volumes.ListVolumesAsync(camera_, rig_.Token()).ResultData().at(0)->VolumeRef();
        // The tree is captured by pointer because the references must land in the fixture. The &&
        // chain stops at the first SDK error, as each level is looked up through its parent. A
        // failure here keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(rig_.harness.RunQueued([volume, tree = &tree_] {
            return EDSDK::EdsGetChildAtIndex(volume, 0, tree->dcim) == 0 &&
                   EDSDK::EdsGetChildAtIndex(tree->dcim, 0, tree->folder) == 0 &&
                   EDSDK::EdsGetChildAtIndex(tree->folder, 0, tree->big) == 0 &&
                   EDSDK::EdsGetChildAtIndex(tree->folder, 1, tree->picture) == 0;
        }));
    }
    void TearDown() override {
        // Captures a copy of the references, which is enough for releasing them.
        rig_.harness.RunQueued([tree = tree_] {
            // Files go first, then their folder, then DCIM, the reverse of the order in which they
            // were obtained.
            for (EdsRef reference : {tree.picture, tree.big, tree.folder, tree.dcim}) {
                EDSDK::EdsRelease(reference);
            }
            return true;
        });
    }
    std::int32_t FilesInFolder() {
        // Starts at -1 so that a failed count cannot be mistaken for an empty folder. The lambda
        // may write to this local because RunQueued returns after the lambda has run.
        std::int32_t count = -1;
        rig_.harness.RunQueued(
            [folder = tree_.folder, &count] { return EDSDK::EdsGetChildCount(folder, count) == 0; });
        return count;
    }
    std::vector<std::string> Errors() {
        return rig_.Messages(CanonDirectoryOperation::kSourceContext, LogLevel::Error);
    }

    // Must stay the first member: operation_ is initialised from the rig's queue and loggers, and
    // members are built in order of declaration.
    SimCameraRig rig_;
    CanonDirectoryOperation operation_{rig_.harness.queue, rig_.Loggers()};
    std::shared_ptr<State::CameraListItem> camera_;
    std::string cameraId_;
    CardTree tree_;
};

TEST_F(CanonDirectoryOperationSimTest, FileInfoCarriesNameSizeAndReference) {
    const auto result = operation_.GetDirectoryItemInfoAsync(tree_.big, camera_, rig_.Token());
    ASSERT_TRUE(result.IsSuccess());
    EXPECT_EQ(result.EdsError(), 0u);
    EXPECT_EQ(result.Message(),
              "EdsGetDirectoryItemInfo() for camera " + cameraId_ + " ItemName:BIG.CR3 IsFolder:False OK");
    const Results::DirItemInfo& info = result.ResultData();
    EXPECT_FALSE(info.IsFolder());
    EXPECT_EQ(info.Name(), "BIG.CR3");
    EXPECT_EQ(info.Size(), 12582912u);
    // The info hands back the very reference that was asked about, so a caller can go on to use it
    // without looking the item up again.
    EXPECT_EQ(info.ItemReference(), tree_.big);
}

TEST_F(CanonDirectoryOperationSimTest, FolderInfoSaysFolder) {
    const auto result = operation_.GetDirectoryItemInfoAsync(tree_.folder, camera_, rig_.Token());
    ASSERT_TRUE(result.IsSuccess());
    EXPECT_EQ(result.Message(),
              "EdsGetDirectoryItemInfo() for camera " + cameraId_ + " ItemName:100SIMCM IsFolder:True OK");
    EXPECT_TRUE(result.ResultData().IsFolder());
}

TEST_F(CanonDirectoryOperationSimTest, InfoOfAnItemThatIsNoneFailsWithTheSdkError) {
    // The camera's own reference stands for a live SDK object of the wrong kind, so the refusal
    // comes from the SDK call and its error code reaches the result.
    const auto result =
        operation_.GetDirectoryItemInfoAsync(camera_->CameraReference(), camera_, rig_.Token());
    EXPECT_FALSE(result.IsSuccess());
    EXPECT_FALSE(result.HasResultData());
    EXPECT_EQ(result.EdsError(), EDS_ERR_INVALID_HANDLE);
    EXPECT_EQ(result.Message(),
              "EdsGetDirectoryItemInfo() for camera " + cameraId_ + " Error: EDS_ERR_INVALID_HANDLE");
    // The log line has its own wording, "CamId:" where the result message says "for camera", so
    // the two texts are checked apart.
    EXPECT_EQ(Errors(), std::vector<std::string>{"EdsGetDirectoryItemInfo() CamId:" + cameraId_ +
                                                 " Error: EDS_ERR_INVALID_HANDLE"});
}

TEST_F(CanonDirectoryOperationSimTest, DeleteRemovesTheFileFromTheCard) {
    const auto result = operation_.DeleteItemAsync(tree_.picture, camera_, rig_.Token());
    ASSERT_TRUE(result.IsSuccess());
    EXPECT_EQ(result.Message(), "EdsDeleteDirectoryItem() for camera " + cameraId_ + " OK");
    // Two files less the deleted picture leaves one. The test still owns its reference to the
    // picture, which TearDown releases as usual.
    EXPECT_EQ(FilesInFolder(), 1);
}

TEST_F(CanonDirectoryOperationSimTest, RefusedDeleteKeepsTheItem) {
    // The folder still holds two files and the simulator refuses to delete it. The count of 2
    // afterwards shows that no file was lost on the way.
    const auto result = operation_.DeleteItemAsync(tree_.folder, camera_, rig_.Token());
    EXPECT_FALSE(result.IsSuccess());
    EXPECT_EQ(result.EdsError(), EDS_ERR_NOT_SUPPORTED);
    EXPECT_EQ(result.Message(),
              "EdsDeleteDirectoryItem() for camera " + cameraId_ + " Error: EDS_ERR_NOT_SUPPORTED");
    EXPECT_EQ(Errors(), std::vector<std::string>{"EdsDeleteDirectoryItem() CamId:" + cameraId_ +
                                                 " Error: EDS_ERR_NOT_SUPPORTED"});
    EXPECT_EQ(FilesInFolder(), 2);
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
