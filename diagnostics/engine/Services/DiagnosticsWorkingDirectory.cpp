/*
 * Builds the diagnostics folders one level at a time, checking each level before the next is made
 * inside it. Both Prepare overloads end in the same path: the user's private folder first, then
 * the named folder through MakeOrCheckFolder. PrepareRunFolder applies that last step to a parent
 * the caller already has, and does not check the parent itself.
 */
#include "diagnostics/engine/Services/DiagnosticsWorkingDirectory.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/util/UserTemporaryDirectory.hpp"

namespace Lumiqhost::Diagnostics::Services {

namespace fs = std::filesystem;

namespace {

// Makes `folder` (mode 0700) unless it exists; then requires a real folder, not a link.
fs::path MakeOrCheckFolder(const fs::path& folder) {
    // EEXIST is not yet success: mkdir also reports it for a plain file or a link of that name,
    // which the check below sorts out.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw fs::filesystem_error("cannot create folder", folder,
                                   std::error_code(errno, std::generic_category()));
    }
    struct stat info {};
    // lstat describes a link itself where stat would describe its target, so a link to a folder
    // fails S_ISDIR.
    if (::lstat(folder.c_str(), &info) != 0) {
        throw fs::filesystem_error("cannot inspect folder", folder,
                                   std::error_code(errno, std::generic_category()));
    }
    if (!S_ISDIR(info.st_mode)) {
        throw std::runtime_error("The working folder " + folder.string() + " is a link or not a folder");
    }
    return folder;
}

}  // namespace

fs::path DiagnosticsWorkingDirectory::Prepare(std::string_view folderName) {
    return Prepare(fs::temp_directory_path(), folderName);
}

fs::path DiagnosticsWorkingDirectory::Prepare(const fs::path& systemTemporary, std::string_view folderName) {
    const fs::path root = Lumiqhost::Utils::UserTemporaryDirectory(systemTemporary, kUserFolderPrefix);
    return MakeOrCheckFolder(root / std::string(folderName));
}

fs::path DiagnosticsWorkingDirectory::PrepareRunFolder(const fs::path& parent, std::string_view name) {
    return MakeOrCheckFolder(parent / std::string(name));
}

}  // namespace Lumiqhost::Diagnostics::Services
