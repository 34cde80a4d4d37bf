/*
 * Makes folders that only the current user can enter, using mkdir with mode 0700, and turns a
 * failed system call into an exception carrying its errno. One function insists on creating the
 * folder itself; the other accepts an existing entry and inspects it before returning the path.
 */
#include "base/util/UserTemporaryDirectory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Lumiqhost::Utils {

void CreatePrivateDirectory(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0) {
        throw std::filesystem::filesystem_error("cannot create folder", path,
                                                std::error_code(errno, std::generic_category()));
    }
}

std::filesystem::path UserTemporaryDirectory(const std::filesystem::path& systemTemporary,
                                             std::string_view prefix) {
    uid_t uid = ::getuid();
    std::filesystem::path folder = systemTemporary / (std::string(prefix) + std::to_string(uid));
    // EEXIST is no failure here, because the checks below judge whatever already has that name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::filesystem::filesystem_error("cannot create the user's temporary folder", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    struct stat info {};
    // lstat describes the entry itself, so a symbolic link fails S_ISDIR even when it leads to a
    // proper folder.
    if (::lstat(folder.c_str(), &info) != 0) {
        throw std::filesystem::filesystem_error("cannot inspect the user's temporary folder", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    // 077 masks the group and other bits: mode 0700 gives 0 and passes, 0750 gives 050 and is
    // refused.
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) {
        throw std::runtime_error("The temporary folder " + folder.string() +
                                 " is not a private folder of this user (a link, not a folder, "
                                 "owned by another user or open to others)");
    }
    return folder;
}

}  // namespace Lumiqhost::Utils
