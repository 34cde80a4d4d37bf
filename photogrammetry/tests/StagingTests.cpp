// Photo staging in file-browser order, the output path's safety (a folder is never deleted, a
// previous model comes back when the start fails) and the private temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "photogrammetry/CommandLoop.hpp"
#include "photogrammetry/FileBrowserOrder.hpp"
#include "photogrammetry/PhotogrammetryManager.hpp"
#include "photogrammetry/tests/support/CapturingLineWriter.hpp"
#include "photogrammetry/tests/support/ScriptedEngine.hpp"
#include "testing/ScopedWorkingDirectory.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Meshfold {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Creates the file or replaces its content. The stream is a temporary that is closed at the end of
// the statement, so the file is complete on return.
void Write(const fs::path& file, std::string_view bytes = "\xFF\xD8\xFF") {
    std::ofstream(file) << bytes;
}

// Keeps the order of the paths, so callers can check an ordering as well as a set of names.
std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const auto& path : paths) {
        names.push_back(path.filename().string());
    }
    return names;
}

TEST(FileBrowserOrderTest, ComparesLettersWithoutCaseAndDigitRunsByValue) {
    struct Case {
        const char* left;
        const char* right;
        int order;
    };
    // Digit runs compare as numbers: img2 comes before img10 although the character 2 is greater
    // than 1, and img007 equals img7. In img9.jpg and img09a.jpg the numbers tie, so the dot
    // against the a decides. The last pair is too large for a 64-bit integer and must still be
    // ordered by value.
    for (const Case& c : {Case{"img2.jpg", "img10.jpg", -1}, Case{"IMG1.jpg", "img2.jpg", -1},
                          Case{"a.PNG", "b.jpg", -1}, Case{"B.jpg", "a.jpg", 1}, Case{"a.jpg", "A.JPG", 0},
                          Case{"img007.jpg", "img7.jpg", 0}, Case{"img9.jpg", "img09a.jpg", -1},
                          Case{"x", "x1", -1}, Case{"x99999999999999999999", "x100000000000000000000", -1}}) {
        int order = FileBrowserCompare(c.left, c.right);
        // Reduces the result to -1, 0 or 1, since only its sign matters.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.left << " vs " << c.right;
        // Swapping the arguments must flip the sign. A sort relies on this, and a comparison
        // without it would give no defined order.
        EXPECT_EQ(-((order > 0) - (order < 0)),
                  (FileBrowserCompare(c.right, c.left) > 0) - (FileBrowserCompare(c.right, c.left) < 0))
            << c.left << " vs " << c.right;
    }
}

// Sends request lines through a real command loop and manager to a scripted engine, with the
// photos and the system's temporary folder both inside temp_.
class StagingTest : public ::testing::Test {
  protected:
    StagingTest() {
        fs::create_directories(photos_);
        fs::create_directories(systemTemp_);
        // A single ProcessingComplete lets every started session end by itself without writing a
        // model file.
        engine_.script = {ScriptStep::Emit(OutputKind::ProcessingComplete)};
    }

    // The folder that the manager is expected to make for the current user; for user id 1000 it is
    // meshfold-1000.
    fs::path UserTemp() const { return systemTemp_ / ("meshfold-" + std::to_string(::getuid())); }

    // The paths go into the JSON text unescaped, so a test may only use names without quotes,
    // backslashes or control characters.
    std::string CreateLine(const fs::path& output) const {
        return R"({"code":"create3DModel","inputFolder":")" + photos_.string() + R"(","outputPath":")" +
               output.string() + R"(","detail":"full"})";
    }

    Lumiq::Testing::TempDirectory temp_;
    // The initializers run in the order of declaration, so temp_ has to stay above the paths built
    // from it, and these above the manager that uses them.
    fs::path photos_ = temp_.Path() / "photos";
    fs::path systemTemp_ = temp_.Path() / "tmp";
    CapturingLineWriter out_;
    ScriptedEngine engine_;
    PhotogrammetryManager manager_{engine_, out_,
                                   PhotogrammetryManager::Options{.systemTemporary = systemTemp_}};
    // Comes last so that it is destroyed first, while the manager and the writer it refers to
    // still exist.
    std::unique_ptr<CommandLoop> loop_ = std::make_unique<CommandLoop>(manager_, out_);
};

TEST_F(StagingTest, OnlyVisibleJpgAndPngPhotosAreLinkedInBrowserOrder) {
    // One name for each rule: the extension matches in either case, .jpeg does not count as .jpg,
    // and a leading dot hides a photo.
    for (const char* name : {"b.jpg", "a.PNG", "c.jpeg", ".hidden.jpg", "notes.txt"}) {
        Write(photos_ / name);
    }
    EXPECT_THAT(Names(PhotogrammetryManager::PhotosInBrowserOrder(photos_)), ElementsAre("a.PNG", "b.jpg"));

    fs::path staging = manager_.prepareImagesForSessionAsync(photos_);
    EXPECT_EQ(staging.parent_path(), UserTemp());
    // The process id followed by an uppercase UUID, which keeps the staging folders of different
    // runs apart.
    EXPECT_THAT(staging.filename().string(),
                MatchesRegex(std::to_string(::getpid()) +
                             "-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    EXPECT_EQ(fs::status(staging).permissions() & fs::perms::all, fs::perms::owner_all);
    std::vector<fs::path> links;
    for (const auto& entry : fs::directory_iterator(staging)) {
        links.push_back(entry.path());
    }
    // A directory iterator gives its entries in no particular order, so they are sorted before the
    // comparison.
    std::sort(links.begin(), links.end());
    ASSERT_THAT(Names(links), ElementsAre("a.PNG", "b.jpg"));
    for (const auto& link : links) {
        // symlink_status looks at the entry itself; status would follow the link and describe the
        // photo.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
        EXPECT_EQ(fs::read_symlink(link), photos_ / link.filename());
    }
    // The cleanup must remove the links and not follow them: the photo in the user's folder is
    // still there afterwards.
    manager_.cleanupTempDirectory(staging);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(fs::exists(photos_ / "a.PNG"));
}

TEST_F(StagingTest, DigitRunsOrderByValueAndEqualNamesKeepTheListingOrder) {
    for (const char* name : {"img2.jpg", "img10.jpg", "IMG1.jpg"}) {
        Write(photos_ / name);
    }
    // Plain byte order would put img10.jpg before img2.jpg.
    EXPECT_THAT(Names(PhotogrammetryManager::PhotosInBrowserOrder(photos_)),
                ElementsAre("IMG1.jpg", "img2.jpg", "img10.jpg"));
}

TEST_F(StagingTest, ARelativeInputFolderIsLinkedByItsFullPath) {
    Write(photos_ / "a.jpg");
    fs::path staging;
    {
        // The working directory is changed only within this block. A relative link target is
        // resolved from the folder that holds the link, so a stored "photos/a.jpg" would lead
        // nowhere; the path must be made absolute while the folder can still be found.
        Lumiq::Testing::ScopedWorkingDirectory inTemp(temp_.Path());
        staging = manager_.prepareImagesForSessionAsync("photos");
    }
    EXPECT_EQ(fs::read_symlink(staging / "a.jpg"), photos_ / "a.jpg");
    manager_.cleanupTempDirectory(staging);
}

TEST_F(StagingTest, AFolderWithoutPhotosStillStartsASessionOnAnEmptyStagingFolder) {
    Write(photos_ / "notes.txt");
    fs::path model = temp_.Path() / "new" / "nested" / "m.usdz";
    // A true result means that the line was handled. The session itself runs on, so the test waits
    // for the loop to become idle before it looks at the engine's record.
    EXPECT_TRUE(loop_->handleLine(CreateLine(model)));
    ASSERT_TRUE(loop_->waitUntilIdle(std::chrono::seconds(10)));
    ASSERT_EQ(engine_.Creations().size(), 1u);
    EXPECT_THAT(engine_.Creations()[0].stagedNames, IsEmpty());
    EXPECT_TRUE(fs::is_directory(model.parent_path()));  // made with its parents
}

// --- the output path ---

TEST_F(StagingTest, AFolderAtTheOutputPathFailsTheStartAndIsLeftAsItWas) {
    fs::path model = temp_.Path() / "out" / "m.usdz";
    // A folder that bears the model's own name, with a file in it that would be lost if the old
    // output were removed recursively.
    fs::create_directories(model);
    Write(model / "keep.txt", "precious");
    // The result is true here as well: a failed start is reported by a reply, not by the return
    // value.
    EXPECT_TRUE(loop_->handleLine(CreateLine(model)));
    std::vector<std::string> lines = out_.Lines();
    EXPECT_THAT(lines.back(), StartsWith(R"({"code":"error","errorCode":"parse-input")"));
    EXPECT_THAT(lines[lines.size() - 2], StartsWith("Cleaned up temp directory: "));
    EXPECT_EQ(Lumiq::Testing::ReadText(model / "keep.txt"), "precious");
    EXPECT_TRUE(engine_.Creations().empty());
    // The staging folder is gone, while the user's temporary folder itself remains; is_empty would
    // throw if it did not exist.
    EXPECT_TRUE(fs::is_empty(UserTemp()));
}

TEST_F(StagingTest, APreviousModelIsRestoredWhenTheStartFails) {
    fs::path model = temp_.Path() / "out" / "m.usdz";
    fs::create_directories(model.parent_path());
    Write(model, "previous model");
    // The first round fails when the session is created, the second when it is told to process. By
    // then the old model has been moved out of the way, and both paths have to bring it back.
    for (int failure = 0; failure < 2; ++failure) {
        // Clears the failure of the previous round, so that just one of the two is active.
        engine_.createFailure.reset();
        engine_.processFailure.reset();
        (failure == 0 ? engine_.createFailure : engine_.processFailure) = "refused";
        EXPECT_TRUE(loop_->handleLine(CreateLine(model)));
        EXPECT_THAT(out_.Lines().back(), StartsWith(R"({"code":"error","errorCode":"parse-input")"));
        EXPECT_EQ(Lumiq::Testing::ReadText(model), "previous model");
        std::vector<fs::path> outFolder;
        for (const auto& entry : fs::directory_iterator(model.parent_path())) {
            outFolder.push_back(entry.path());
        }
        // No second name may remain in the folder, such as that of a model set aside and
        // forgotten.
        EXPECT_THAT(Names(outFolder), ElementsAre("m.usdz"));
    }
}

TEST_F(StagingTest, APreviousModelOrLinkIsGoneBeforeTheSessionAndDeletedOnceTheStartSucceeded) {
    fs::path target = temp_.Path() / "elsewhere.usdz";
    Write(target, "not ours");
    // The second round puts a link at the output path. The link itself has to go, but never the
    // file it points to.
    for (bool asLink : {false, true}) {
        fs::path model = temp_.Path() / "out" / "m.usdz";
        fs::create_directories(model.parent_path());
        if (asLink) {
            fs::create_symlink(target, model);
        } else {
            Write(model, "previous model");
        }
        // Makes the engine note whether this path exists when a session is created, which is read
        // back as outputExisted.
        engine_.watchOutput = model;
        EXPECT_TRUE(loop_->handleLine(CreateLine(model)));
        ASSERT_TRUE(loop_->waitUntilIdle(std::chrono::seconds(10)));
        EXPECT_FALSE(engine_.Creations().back().outputExisted);
        // The scripted session writes no model, so an empty folder shows that the old one was
        // deleted and not just renamed. It also leaves the path free for the second round.
        EXPECT_TRUE(fs::is_empty(model.parent_path()));
        EXPECT_EQ(Lumiq::Testing::ReadText(target), "not ours");
    }
}

// --- the private temporary folder ---

TEST_F(StagingTest, TheUserTemporaryFolderIsMadePrivate) {
    Write(photos_ / "a.jpg");
    fs::path staging = manager_.prepareImagesForSessionAsync(photos_);
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check below.
    struct stat info {};
    ASSERT_EQ(::lstat(UserTemp().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    manager_.cleanupTempDirectory(staging);
}

TEST_F(StagingTest, AUserTemporaryFolderThatIsALinkOrOpenToOthersIsRefused) {
    Write(photos_ / "a.jpg");
    fs::path decoy = temp_.Path() / "decoy";
    fs::create_directories(decoy);
    // The decoy has the right owner and the right permissions, so the link is the only thing left
    // to object to in the first arrangement.
    fs::permissions(decoy, fs::perms::owner_all);
    for (int arrangement = 0; arrangement < 2; ++arrangement) {
        // Removes a link without touching its target, so the decoy survives into the second round.
        fs::remove_all(UserTemp());
        if (arrangement == 0) {
            fs::create_directory_symlink(decoy, UserTemp());
        } else {
            fs::create_directory(UserTemp());
            // Set in a separate step because the process's umask would take bits away from the
            // mode of a newly created folder.
            fs::permissions(UserTemp(), fs::perms::all);
        }
        // The writer keeps the lines of both rounds, so the second is counted from here. No
        // cleanup line is expected, since the refusal comes before any staging folder exists.
        size_t before = out_.Lines().size();
        EXPECT_TRUE(loop_->handleLine(CreateLine(temp_.Path() / "out" / "m.usdz"))) << arrangement;
        std::vector<std::string> lines = out_.Lines();
        EXPECT_THAT(lines.back(), StartsWith(R"({"code":"error","errorCode":"parse-input")")) << arrangement;
        EXPECT_THAT(lines.back(), ::testing::HasSubstr("is not a private folder of this user"))
            << arrangement;
        EXPECT_EQ(lines.size(), before + 4) << arrangement;  // the three start lines and the reply
        // Nothing was created through the link, and the check below shows the same for the folder
        // open to others.
        EXPECT_TRUE(fs::is_empty(decoy)) << arrangement;
        EXPECT_TRUE(fs::is_empty(UserTemp())) << arrangement;
    }
    EXPECT_TRUE(engine_.Creations().empty());
}

}  // namespace
}  // namespace Meshfold
