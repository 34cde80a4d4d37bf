#pragma once
// The user's temporary directory: a folder private to this user under the system temporary
// directory (mode 0700, owned by the user, never a symbolic link). It is created when missing;
// an existing one that is a link, not a folder, not owned by the user or open to others is
// refused, so that nothing staged there can be reached or redirected by another user.
#include <filesystem>
#include <string_view>

namespace Lumiqhost::Utils {

// Returns `systemTemporary`/<prefix><uid> (each program has its own prefix: "meshfold-", "lumiq-"),
// created or checked as above; throws std::filesystem::filesystem_error or std::runtime_error when it
// cannot be used.
std::filesystem::path UserTemporaryDirectory(const std::filesystem::path& systemTemporary,
                                             std::string_view prefix);

// Creates the folder `path` (its parent must exist) with mode 0700; throws when it exists.
void CreatePrivateDirectory(const std::filesystem::path& path);

}  // namespace Lumiqhost::Utils
