#pragma once

#include <filesystem>
#include <string_view>

namespace Lumiqhost::Diagnostics::Services {

// Where the diagnostics methods keep their per-run working folders ("edsdk-download-file",
// "edsdk-diag"): a named folder inside the user's private temporary folder "lumiq-<uid>" of the system
// temporary folder (TMPDIR honoured). The private folder is made with mode 0700 when missing and
// refused when it is a link, not a folder, another user's or open to others; the named folder is made
// with mode 0700 when missing and refused when it is a link or not a folder.
//
// Any thread. Throws std::filesystem::filesystem_error or std::runtime_error when a folder cannot be
// made or used; never follows a link.
class DiagnosticsWorkingDirectory {
  public:
    static constexpr std::string_view kUserFolderPrefix = "lumiq-";

    static std::filesystem::path Prepare(std::string_view folderName);
    // The same under `systemTemporary` in place of the system temporary folder.
    static std::filesystem::path Prepare(const std::filesystem::path& systemTemporary,
                                         std::string_view folderName);

    // `parent`/`name`, made when missing (an existing one is reused: runs of one millisecond share it);
    // refused when it is a link or not a folder.
    static std::filesystem::path PrepareRunFolder(const std::filesystem::path& parent, std::string_view name);
};

}  // namespace Lumiqhost::Diagnostics::Services
