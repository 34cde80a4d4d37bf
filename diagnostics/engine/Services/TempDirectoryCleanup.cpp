/*
 * Walks one level of a working folder and deletes the subfolders that have grown too old.
 * CleanupOldDirectories checks the folder itself, fixes the age limit and passes each entry to
 * DeleteIfOlder, which hands stale ones to removeTree_. Failures travel as exceptions to one of
 * two handlers: the inner one covers a single entry, the outer one the folder and the iteration.
 */
#include "diagnostics/engine/Services/TempDirectoryCleanup.hpp"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace Lumiqhost::Diagnostics::Services {

namespace fs = std::filesystem;

TempDirectoryCleanup::TempDirectoryCleanup(const Lumiq::Log::LoggerFactory& loggers, UtcClock clock,
                                           RemoveTree removeTree)
    : logger_(loggers.CreateLogger(kSourceContext)),
      clock_(std::move(clock)),
      // remove_all deletes links it meets, never what they point to.
      removeTree_(removeTree ? std::move(removeTree)
                             : [](const fs::path& folder) { fs::remove_all(folder); }) {}

void TempDirectoryCleanup::CleanupOldDirectories(const fs::path& parentDirectory) const noexcept {
    try {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(parentDirectory, error);
        // Tested before the error code, because a missing path can set that too; nothing to clean
        // is a normal case and is not logged.
        if (status.type() == fs::file_type::not_found) {
            return;
        }
        if (error) {
            throw fs::filesystem_error("cannot read the folder", parentDirectory, error);
        }
        if (fs::is_symlink(status)) {
            // This throw and the one below are caught at the end of this same function and become
            // its warning.
            throw std::runtime_error("the folder is a symbolic link and is not followed");
        }
        if (!fs::is_directory(status)) {
            throw fs::filesystem_error("not a folder", parentDirectory,
                                       std::make_error_code(std::errc::not_a_directory));
        }
        // With the clock at 12:00 the limit is 11:00: a subfolder written at 10:59 goes, one
        // written at exactly 11:00 stays.
        const auto limit = clock_() - kMaxAge;
        for (const fs::directory_entry& entry : fs::directory_iterator(parentDirectory)) {
            try {
                DeleteIfOlder(entry, limit);
            } catch (...) {
                logger_.Warning(std::current_exception(), "Failed to delete old temp directory: {Directory}",
                                entry.path().string());
            }
        }
    } catch (...) {
        logger_.Warning(std::current_exception(), "Failed to enumerate temp directories in: {ParentDir}",
                        parentDirectory.string());
    }
}

void TempDirectoryCleanup::DeleteIfOlder(const fs::directory_entry& entry,
                                         std::chrono::system_clock::time_point limit) const {
    // symlink_status: a link to a folder is not a subfolder of ours.
    if (!fs::is_directory(entry.symlink_status())) {
        return;
    }
    // File times use their own clock, so they are converted before the comparison with the
    // system_clock limit. A folder's write time moves when its direct entries change, not when a
    // file already in it grows.
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(entry.path()));
    if (written < limit) {
        removeTree_(entry.path());
    }
}

}  // namespace Lumiqhost::Diagnostics::Services
