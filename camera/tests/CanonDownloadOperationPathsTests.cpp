/*
 * Sets a camera's next-image settings, hands TryPreparePaths a camera file name, and checks which
 * folder and file name come back or which failure message does. The settings are read again
 * afterwards, because the call also moves the state, the file count and the image counter, in some
 * cases even when it fails. The tests run with a temporary folder as working directory, so
 * relative default folders are created inside it. Two smaller tests cover the static helpers that
 * split a name and format a duration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "base/host/ApplicationLifetime.hpp"
#include "camera/Canon/Operations/Impl/CanonDownloadOperation.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "testing/ScopedWorkingDirectory.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using NextImageStateType = LumiqServerApi::Abstraction::Enum::NextImageStateType;
using Canon::Testing::FakeCameraModel;
using Canon::Testing::FakeRef;
namespace fs = std::filesystem;

// The tests vary nothing but the name; the reference, the size and the folder flag are fixed.
Results::DirItemInfo FileItem(const std::string& name) {
    EDSDKLib::EdsDirectoryItemInfo info;
    info.Size = 10;
    info.IsFolder = 0;
    info.FileName = name;
    return Results::DirItemInfo(FakeRef(0x500), info);
}

// The directory texts a row gives: "<take>" and "<unhandled>" stand for folders under the test's
// working folder, "" is kept as it is.
struct PathsCase {
    const char* name;
    // Selects the naming rule. FastShot, Movie and WaitForDownload write to the next-image folder,
    // Empty to the unhandled folder.
    NextImageStateType state;
    // The base name for the file, completed with the camera's extension: "clip" and MVI_0001.MP4
    // give clip.MP4. Empty or blank falls back to the camera's name.
    std::string nextImageFile;
    std::string nextImagePath;     // "<take>": the take folder
    std::string unhandledDirPath;  // "<unhandled>": the unhandled folder
    // The take ends when the count reaches this number: with 3 expected and 2 counted, the next
    // file switches the state to Empty. Zero ends at the first file too.
    int expectedFileCount;
    int fileCount;
    // FastShot puts this number into the name and then raises it: IMG_0001.JPG with 3 becomes
    // IMG_0001_3.JPG and leaves 4. The other states leave it alone.
    int nextImageCnt;
    std::string cameraFileName;
    // Expectations: the directory ("<take>", "<unhandled>", "<default>", "<default-unhandled>" or a text
    // relative to the working folder) and file name, or the failure message.
    std::string directory;
    std::string fileName;
    // A non-empty text sends the row down the failure branch, where directory and fileName are not
    // looked at.
    std::string failure;
    // Checked after failures too, since a refused file can still end a take: a named Movie without
    // extension leaves Empty.
    NextImageStateType stateAfter;
    // A failed file is not counted, so in failure rows this equals fileCount. Movie and Empty do
    // not count at all.
    int fileCountAfter;
    int nextImageCntAfter;
    // Defaults to false so that just the Movie rows that succeed have to give it.
    bool movie = false;
};

class TryPreparePathsTest : public ::testing::TestWithParam<PathsCase> {
  protected:
    void SetUp() override {
        list_ = std::make_shared<State::CameraList>(FakeRef(0x10), model_.services);
        camera_ = list_->AddCamera(FakeRef(0x100));
    }

    // Translates a row's marker both for the settings and for the expected folder, so the two
    // cannot drift apart. The default folders contain the camera's service id, known only at run
    // time: with id 7, "<default>" gives "cam_7_0". Other texts pass through unchanged, including
    // a blank one.
    std::string Resolve(const std::string& marker) const {
        const std::string sid = std::to_string(camera_->ServiceId());
        if (marker == "<take>") {
            return (work_.Path() / "take").string();
        }
        if (marker == "<unhandled>") {
            return (work_.Path() / "unhandled").string();
        }
        if (marker == "<default>") {
            return "cam_" + sid + "_0";
        }
        if (marker == "<default-unhandled>") {
            return "cam_unhandled_" + sid + "_0";
        }
        return marker;
    }

    FakeCameraModel model_;
    // Must be declared before the working-directory guard, which takes its path. Members are
    // destroyed in reverse order, so the guard goes first and the folder after it.
    Lumiq::Testing::TempDirectory work_;
    Lumiq::Testing::ScopedWorkingDirectory workingDirectory_{work_.Path()};
    std::shared_ptr<State::CameraList> list_;
    std::shared_ptr<State::CameraListItem> camera_;
    CanonDownloadOperation operation_{nullptr, std::make_shared<Lumiq::Host::ApplicationLifetime>(),
                                      model_.log.Factory()};
};

TEST_P(TryPreparePathsTest, ChoosesTheTargetAndAdvancesTheSettings) {
    const PathsCase& c = GetParam();
    // The settings are changed through a callback, so one update puts the whole row in place
    // before the call under test.
    camera_->UpdateNextImage([&](State::CameraListItem::NextImageSettings& next) {
        next.NextImageState = c.state;
        next.NextImageFile = c.nextImageFile;
        next.NextImagePath = Resolve(c.nextImagePath);
        next.UnhandledDirPath = Resolve(c.unhandledDirPath);
        next.ExpectedFileCount = c.expectedFileCount;
        next.FileCount = c.fileCount;
        next.NextImageCnt = c.nextImageCnt;
    });

    // Gives either a failure result or the target in one variant; the branches below pick the
    // alternative the row expects.
    auto prepared = operation_.TryPreparePaths(FileItem(c.cameraFileName), *camera_);

    if (!c.failure.empty()) {
        const auto* failure = std::get_if<CanonOperationResult<>>(&prepared);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->Message(), c.failure);
        EXPECT_EQ(failure->EdsError(), 2U);
        // Nothing was created: the working folder holds no directory.
        EXPECT_TRUE(fs::is_empty(work_.Path()));
    } else {
        const auto* target = std::get_if<CanonDownloadOperation::DownloadFileInfo>(&prepared);
        // The streamed message is evaluated only when the assertion fails, which is when the
        // variant holds the failure and std::get can read it.
        ASSERT_NE(target, nullptr) << std::get<CanonOperationResult<>>(prepared).Message();
        EXPECT_EQ(target->DirectoryPath, Resolve(c.directory));
        EXPECT_EQ(target->FileName, c.fileName);
        EXPECT_EQ(target->IsMovieDownload, c.movie);
        // Default folders are relative, so both sides are made absolute and normalised before
        // comparing. The parent must then equal the folder exactly: with a camera name of
        // "../x.JPG", a kept parent part would show up here.
        const fs::path full = fs::absolute(target->FullPath).lexically_normal();
        const fs::path folder = fs::absolute(Resolve(c.directory)).lexically_normal();
        EXPECT_EQ(full.parent_path(), folder) << "the file leaves its folder: " << full;
        // Preparing a target also creates its folder, while a failed row must leave the working
        // folder empty.
        EXPECT_TRUE(fs::is_directory(folder));
        // The partial file and the progress file sit beside the final one, told apart by an added
        // suffix.
        EXPECT_EQ(target->FullPathPart(), target->FullPath + ".part");
        EXPECT_EQ(target->FullPathProgress(), target->FullPath + ".prog");
    }
    // Read back on both paths, because what a failure does to the settings is part of the tested
    // behaviour.
    const auto after = camera_->NextImage();
    EXPECT_EQ(after.NextImageState, c.stateAfter);
    EXPECT_EQ(after.FileCount, c.fileCountAfter);
    EXPECT_EQ(after.NextImageCnt, c.nextImageCntAfter);
}

using S = NextImageStateType;
const std::string kFastShotFailure = "TryPreparePaths() Error: Unsupported filename format for FastShot";
const std::string kMovieFailure = "TryPreparePaths() Error: Unsupported filename format for Movie";
const std::string kWaitFailure = "TryPreparePaths() Error: Unsupported filename format for WaitForDownload";

// Columns follow the fields of PathsCase. Two rows show how the order of steps matters.
// FastShotWithoutExtension has 1 expected and 0 counted: the state turns Empty before the missing
// extension is noticed, while the count stays 0 and the counter 3.
// WaitForDownloadNamedWithoutExtension fails first and keeps its state. The rows also separate
// empty from blank: an empty next-image path gives the default folder and a blank one is used as
// it stands, yet a blank unhandled path does fall back.
const PathsCase kPathsCases[] = {
    {"FastShotBlankFileUsesStemAndCounter", S::FastShot, "", "<take>", "", 5, 0, 3, "IMG_0001.JPG", "<take>",
     "IMG_0001_3.JPG", "", S::FastShot, 1, 4},
    {"FastShotNamedFile", S::FastShot, "take", "<take>", "", 5, 1, 0, "IMG_0002.JPG", "<take>", "take_0.JPG",
     "", S::FastShot, 2, 1},
    {"FastShotWithoutExtensionFailsAfterTheLastFileCheck", S::FastShot, "", "<take>", "", 1, 0, 3, "IMG_0001",
     "", "", kFastShotFailure, S::Empty, 0, 3},
    {"FastShotLeadingDotOnlyHasNoExtension", S::FastShot, "", "<take>", "", 5, 0, 0, ".hidden", "", "",
     kFastShotFailure, S::FastShot, 0, 0},
    {"FastShotThirdOfThreeSwitchesToEmptyAndKeepsTheRule", S::FastShot, "", "<take>", "", 3, 2, 2,
     "IMG_0003.JPG", "<take>", "IMG_0003_2.JPG", "", S::Empty, 3, 3},
    {"FastShotExpectedZeroEndsAtTheFirstFile", S::FastShot, "", "<take>", "", 0, 0, 0, "IMG_0001.JPG",
     "<take>", "IMG_0001_0.JPG", "", S::Empty, 1, 1},
    {"MovieNamedFileTakesTheCameraExtension", S::Movie, "clip", "<take>", "", 1, 0, 0, "MVI_0001.MP4",
     "<take>", "clip.MP4", "", S::Empty, 0, 0, true},
    {"MovieNamedFileWithoutExtensionFailsYetEndsTheTake", S::Movie, "clip", "<take>", "", 1, 0, 0, "MVI_0001",
     "", "", kMovieFailure, S::Empty, 0, 0},
    {"MovieBlankFileKeepsTheCameraName", S::Movie, " ", "<take>", "", 1, 0, 0, "MVI_0001", "<take>",
     "MVI_0001", "", S::Empty, 0, 0, true},
    {"WaitForDownloadNamedFile", S::WaitForDownload, "shot", "<take>", "", 2, 0, 0, "IMG_0001.CR3", "<take>",
     "shot.CR3", "", S::WaitForDownload, 1, 0},
    {"WaitForDownloadEmptyFileKeepsTheCameraName", S::WaitForDownload, "", "<take>", "", 2, 0, 0,
     "IMG_0001.CR3", "<take>", "IMG_0001.CR3", "", S::WaitForDownload, 1, 0},
    {"WaitForDownloadBlankFileKeepsTheCameraName", S::WaitForDownload, " ", "<take>", "", 2, 0, 0,
     "IMG_0001.CR3", "<take>", "IMG_0001.CR3", "", S::WaitForDownload, 1, 0},
    {"WaitForDownloadNamedWithoutExtensionFailsWithoutCounting", S::WaitForDownload, "shot", "<take>", "", 3,
     0, 0, "IMG_0001", "", "", kWaitFailure, S::WaitForDownload, 0, 0},
    {"WaitForDownloadExpectedOneEndsAtTheFirstFile", S::WaitForDownload, "", "<take>", "", 1, 0, 0, "A.JPG",
     "<take>", "A.JPG", "", S::Empty, 1, 0},
    {"EmptyGoesToTheUnhandledFolder", S::Empty, "x", "<take>", "<unhandled>", 0, 0, 0, "IMG_0009.JPG",
     "<unhandled>", "IMG_0009.JPG", "", S::Empty, 0, 0},
    {"EmptyWithBlankUnhandledFolderUsesTheDefault", S::Empty, "", "", "   ", 0, 0, 0, "IMG_0009.JPG",
     "<default-unhandled>", "IMG_0009.JPG", "", S::Empty, 0, 0},
    {"EmptyNextImagePathUsesTheDefaultFolder", S::WaitForDownload, "", "", "", 2, 0, 0, "A.JPG", "<default>",
     "A.JPG", "", S::WaitForDownload, 1, 0},
    {"BlankNextImagePathIsUsedUnchanged", S::WaitForDownload, "", "   ", "", 2, 0, 0, "A.JPG", "   ", "A.JPG",
     "", S::WaitForDownload, 1, 0},
    {"ParentPartOfTheCameraNameIsDropped", S::WaitForDownload, "", "<take>", "", 2, 0, 0, "../x.JPG",
     "<take>", "x.JPG", "", S::WaitForDownload, 1, 0},
    {"AbsoluteCameraNameIsReducedToItsLastComponent", S::Empty, "", "", "<unhandled>", 0, 0, 0, "/abs/x.JPG",
     "<unhandled>", "x.JPG", "", S::Empty, 0, 0},
    {"DirectoryPartOfTheCameraNameIsDropped", S::FastShot, "", "<take>", "", 5, 0, 1, "a/b.JPG", "<take>",
     "b_1.JPG", "", S::FastShot, 1, 2},
    {"DotDotCameraNameIsRefused", S::WaitForDownload, "", "<take>", "", 2, 0, 0, "..", "", "",
     "TryPreparePaths() Error: Unusable camera file name ..", S::WaitForDownload, 0, 0},
    {"EmptyCameraNameIsRefused", S::Empty, "", "", "<unhandled>", 0, 0, 0, "", "", "",
     "TryPreparePaths() Error: Unusable camera file name ", S::Empty, 0, 0},
    {"TrailingSeparatorLeavesNoNameAndIsRefused", S::FastShot, "", "<take>", "", 5, 0, 0, "DCIM/", "", "",
     "TryPreparePaths() Error: Unusable camera file name DCIM/", S::FastShot, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, TryPreparePathsTest, ::testing::ValuesIn(kPathsCases),
                         [](const ::testing::TestParamInfo<PathsCase>& info) { return info.param.name; });

// Uses the fixture without a row, so GetParam must not be called here.
TEST_F(TryPreparePathsTest, AnUnknownStateIsABrokenInvariant) {
    camera_->UpdateNextImage([](State::CameraListItem::NextImageSettings& next) {
        // The value 9 matches none of the states the operation handles. It is reported by an
        // exception, not by a failure result, since no camera input can lead to it.
        next.NextImageState = static_cast<NextImageStateType>(9);
    });
    try {
        operation_.TryPreparePaths(FileItem("A.JPG"), *camera_);
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Unsupported NextImageStateType: 9 on camera CameraId: 0 ServiceId: " +
                      std::to_string(camera_->ServiceId()));
    }
}

TEST_F(TryPreparePathsTest, ADirectoryThatCannotBeMadeFailsTheTarget) {
    const fs::path blocker = work_.Path() / "file";
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // operation tries to make a folder below it.
    std::ofstream(blocker) << "x";
    camera_->UpdateNextImage([&](State::CameraListItem::NextImageSettings& next) {
        next.NextImageState = NextImageStateType::WaitForDownload;
        // A regular file stands where a parent folder is needed, so creating "sub" must fail.
        next.NextImagePath = (blocker / "sub").string();
        // The file itself is acceptable and the take has room for it, so the folder is the one
        // thing that can fail.
        next.ExpectedFileCount = 2;
    });
    auto prepared = operation_.TryPreparePaths(FileItem("A.JPG"), *camera_);
    const auto* failure = std::get_if<CanonOperationResult<>>(&prepared);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->Message(),
              "TryPreparePaths Error: Failed to create directory: " + (blocker / "sub").string());
    EXPECT_EQ(failure->EdsError(), 2U);
}

// "a.b.cr3" splits at its last dot. A dot in first place does not count, so ".hidden" is all stem.
// A name without extension gives nullopt, which callers can tell from an empty text, and blanks
// give an empty stem.
TEST(GetStemAndExtensionTest, SplitsAtTheLastDotAfterTheFirstCharacter) {
    using Op = CanonDownloadOperation;
    EXPECT_EQ(Op::GetStemAndExtension("IMG_0001.JPG").Stem, "IMG_0001");
    EXPECT_EQ(Op::GetStemAndExtension("IMG_0001.JPG").Extension, ".JPG");
    EXPECT_EQ(Op::GetStemAndExtension("a.b.cr3").Extension, ".cr3");
    EXPECT_EQ(Op::GetStemAndExtension(".hidden").Extension, std::nullopt);
    EXPECT_EQ(Op::GetStemAndExtension(".hidden").Stem, ".hidden");
    EXPECT_EQ(Op::GetStemAndExtension("  ").Stem, "");
    EXPECT_EQ(Op::GetStemAndExtension("NAME").Extension, std::nullopt);
}

// The fraction has seven digits, in steps of 100 ns, and is left out when zero. Days appear only
// once they are reached: 26 hours become 1 day and 2 hours, written "1.02:00:00".
TEST(FormatDurationTest, WritesTheConstantTimeSpanForm) {
    using Op = CanonDownloadOperation;
    EXPECT_EQ(Op::FormatDuration(std::chrono::milliseconds(2500)), "00:00:02.5000000");
    EXPECT_EQ(Op::FormatDuration(std::chrono::seconds(0)), "00:00:00");
    EXPECT_EQ(Op::FormatDuration(std::chrono::hours(26) + std::chrono::nanoseconds(100)),
              "1.02:00:00.0000001");
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
