/*
 * Checks the removal of stale download folders and the creation of the private working folders
 * they live in. The cleanup tests build folders in a temporary directory, set their write times
 * relative to a fixed clock, run the cleanup, then look at what is left on disk and which warnings
 * were logged. The working-directory tests use the real user id and file permissions, and expect
 * an exception wherever a link or an open folder stands in the path.
 */
#include "diagnostics/engine/Services/TempDirectoryCleanup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "diagnostics/engine/Services/DiagnosticsWorkingDirectory.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Diagnostics::Services {
namespace {

namespace fs = std::filesystem;
using Lumiq::Log::LogLevel;
using namespace std::chrono_literals;

// A fixed noon, so that ages are exact and a folder can sit precisely on the limit.
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days(std::chrono::year(2026) / 6 / 15) + 12h;

class TempDirectoryCleanupTest : public ::testing::Test {
  protected:
    // A folder under `parent` last written `age` before the clock's now, with one file inside.
    fs::path Folder(const fs::path& parent, const std::string& name,
                    std::chrono::system_clock::duration age) {
        // The file is written before the time is set, because adding an entry to a folder updates
        // that folder's own write time.
        fs::path folder = parent / name;
        fs::create_directories(folder);
        std::ofstream(folder / "keep.txt") << name;
        Touch(folder, age);
        return folder;
    }
    // File times may use a clock with another epoch than the system clock, hence the conversion.
    static void Touch(const fs::path& path, std::chrono::system_clock::duration age) {
        fs::last_write_time(path, std::chrono::file_clock::from_sys(kNow - age));
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> warnings;
        for (const auto& line : log_.Lines()) {
            if (line.level == LogLevel::Warning) {
                warnings.push_back(line.message);
            }
        }
        return warnings;
    }

    Lumiq::Testing::TempDirectory temp_;
    // A path that is not created here; the missing-folder test relies on that, and Folder creates
    // it on first use.
    fs::path parent_ = temp_.Path() / "edsdk-download-file";
    Lumiq::Testing::CapturedLog log_;
    TempDirectoryCleanup cleanup_{log_.Factory(), [] { return kNow; }};
};

// The limit is one hour and exclusive: 1h + 1s goes, exactly 1h stays. Plain files stay whatever
// their age, and the age of a direct subfolder alone decides, so a folder five hours old survives
// below one written a minute ago.
TEST_F(TempDirectoryCleanupTest, DeletesOnlySubfoldersWrittenBeforeTheLimit) {
    Folder(parent_, "two-hours", 2h);
    Folder(parent_, "just-over", 1h + 1s);
    Folder(parent_, "at-the-limit", 1h);
    Folder(parent_, "ten-minutes", 10min);
    const fs::path oldFile = parent_ / "old.txt";
    std::ofstream(oldFile) << "x";
    Touch(oldFile, 3h);
    Folder(parent_ / "deep", "old-below-a-new-one", 5h);
    // Creating the nested folder gave "deep" the real time of the test run, so it is set again on
    // the fixed clock.
    Touch(parent_ / "deep", 1min);

    cleanup_.CleanupOldDirectories(parent_);

    EXPECT_FALSE(fs::exists(parent_ / "two-hours"));
    EXPECT_FALSE(fs::exists(parent_ / "just-over"));
    EXPECT_TRUE(fs::exists(parent_ / "at-the-limit"));
    EXPECT_TRUE(fs::exists(parent_ / "ten-minutes"));
    EXPECT_TRUE(fs::exists(oldFile));
    EXPECT_TRUE(fs::exists(parent_ / "deep" / "old-below-a-new-one"));
    EXPECT_TRUE(Warnings().empty());
}

// No line at all may be logged, not even below warning level, since a folder that does not exist
// yet is a normal state.
TEST_F(TempDirectoryCleanupTest, AMissingFolderIsNothingToDo) {
    cleanup_.CleanupOldDirectories(parent_);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TempDirectoryCleanupTest, ASubfolderThatCannotBeDeletedIsLoggedAndTheOthersStillGo) {
    const fs::path stuck = Folder(parent_, "a-stuck", 2h);
    Folder(parent_, "b-old", 2h);
    // The third argument replaces the delete step, so one folder can fail without real permission
    // changes. The lambda holds stuck by reference, which must therefore outlive this object.
    TempDirectoryCleanup cleanup(
        log_.Factory(), [] { return kNow; },
        [&stuck](const fs::path& folder) {
            if (folder == stuck) {
                throw fs::filesystem_error("cannot remove", folder,
                                           std::make_error_code(std::errc::permission_denied));
            }
            fs::remove_all(folder);
        });

    cleanup.CleanupOldDirectories(parent_);

    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_FALSE(fs::exists(parent_ / "b-old"));
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Failed to delete old temp directory: "), std::string::npos);
    EXPECT_NE(warnings[0].find(stuck.string()), std::string::npos);
}

TEST_F(TempDirectoryCleanupTest, LinksAreNeverFollowed) {
    const fs::path outside = temp_.Path() / "outside";
    Folder(outside, "precious", 5h);
    // Both the link's target and the folder inside it are made old enough to be deleted, so
    // following a link would show up as a loss.
    Touch(outside, 5h);
    fs::create_directories(parent_);
    fs::create_directory_symlink(outside, parent_ / "linked-out");
    const fs::path old = Folder(parent_, "old-with-a-link", 2h);
    fs::create_directory_symlink(outside, old / "inner-link");
    // Adding the link renewed the folder's write time; without this it would count as new and
    // stay.
    Touch(old, 2h);

    cleanup_.CleanupOldDirectories(parent_);

    EXPECT_FALSE(fs::exists(old)) << "a stale run goes, its link with it";
    // Asks about the link itself, because exists() would follow it and answer for the target.
    EXPECT_TRUE(fs::is_symlink(parent_ / "linked-out")) << "a link is not a subfolder of ours";
    EXPECT_TRUE(fs::exists(outside / "precious" / "keep.txt"));

    const fs::path linkedParent = temp_.Path() / "linked-parent";
    fs::create_directory_symlink(outside, linkedParent);
    cleanup_.CleanupOldDirectories(linkedParent);
    EXPECT_TRUE(fs::exists(outside / "precious" / "keep.txt")) << "a parent that is a link is not walked";
    const auto warnings = Warnings();
    // The single warning comes from the linked parent; skipping the link in the first pass is
    // silent.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Failed to enumerate temp directories in: "), std::string::npos);
}

TEST(DiagnosticsWorkingDirectoryTest, MakesPrivateFoldersUnderTheUsersRoot) {
    Lumiq::Testing::TempDirectory system;
    const fs::path base = DiagnosticsWorkingDirectory::Prepare(system.Path(), "edsdk-download-file");
    EXPECT_EQ(base, system.Path() / ("lumiq-" + std::to_string(::getuid())) / "edsdk-download-file");
    // Masking with all leaves the nine access bits, which must grant the owner everything and
    // others nothing.
    EXPECT_EQ(fs::status(base).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(DiagnosticsWorkingDirectory::Prepare(system.Path(), "edsdk-download-file"), base) << "reused";
    const fs::path run = DiagnosticsWorkingDirectory::PrepareRunFolder(base, "20260101-000000000");
    EXPECT_EQ(DiagnosticsWorkingDirectory::PrepareRunFolder(base, "20260101-000000000"), run) << "shared";
}

TEST(DiagnosticsWorkingDirectoryTest, RefusesARootThatIsALinkOrOpenToOthers) {
    Lumiq::Testing::TempDirectory system;
    Lumiq::Testing::TempDirectory elsewhere;
    const fs::path root = system.Path() / ("lumiq-" + std::to_string(::getuid()));
    fs::create_directory_symlink(elsewhere.Path(), root);
    EXPECT_ANY_THROW(DiagnosticsWorkingDirectory::Prepare(system.Path(), "edsdk-download-file"));
    // Throwing is not enough: nothing may have been created through the link before the refusal.
    EXPECT_FALSE(fs::exists(elsewhere.Path() / "edsdk-download-file"));

    fs::remove(root);
    fs::create_directory(root);
    // Sets mode 0755 explicitly, so the result does not depend on the umask. Read access for
    // others is already enough for a refusal.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    EXPECT_ANY_THROW(DiagnosticsWorkingDirectory::Prepare(system.Path(), "edsdk-download-file"));
    EXPECT_FALSE(fs::exists(root / "edsdk-download-file"));
}

TEST(DiagnosticsWorkingDirectoryTest, RefusesAWorkingFolderThatIsALink) {
    Lumiq::Testing::TempDirectory system;
    Lumiq::Testing::TempDirectory elsewhere;
    // The first call builds a valid root and folder, so that the link put in its place next is the
    // sole reason to refuse.
    const fs::path base = DiagnosticsWorkingDirectory::Prepare(system.Path(), "edsdk-download-file");
    fs::remove(base);
    fs::create_directory_symlink(elsewhere.Path(), base);
    EXPECT_ANY_THROW(DiagnosticsWorkingDirectory::Prepare(system.Path(), "edsdk-download-file"));
    // Passing the root as the base makes the same link the run folder, which checks that
    // PrepareRunFolder refuses links as well.
    EXPECT_ANY_THROW(
        DiagnosticsWorkingDirectory::PrepareRunFolder(base.parent_path(), "edsdk-download-file"));
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Services
