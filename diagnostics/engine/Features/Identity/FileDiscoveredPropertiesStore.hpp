#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "diagnostics/engine/Features/Identity/IDiscoveredPropertiesStore.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

// The discovered properties as one compact JSON file (UTF-8, no byte order mark), by default
// "lumiq.discovered-properties.json" in the user's private temporary folder.
//
// Load gives the file's content only when it holds the current version (2); a file of another version
// or the literal null is deleted (Information), an unreadable or malformed one too (Warning). Load opens
// without blocking and never through a link, and takes only a regular file of at most kMaxFileBytes:
// anything else (a FIFO, a device, a folder, a larger file) counts as malformed. SaveAsync
// writes a new file beside the target under a unique name, created exclusively (never through a link,
// mode 0600), flushes it to disk and renames it over the target, so readers see the old or the new
// content, never a part. A save that cannot write logs a Warning, removes its temporary file and returns
// normally; a cancelled token throws Lumiq::Coord::OperationCanceledException (temporary file removed).
// TryDelete logs a Warning for a file it cannot delete and never throws.
//
// A store made unavailable (its folder could not be used, see AtDefaultPath) touches no file: Load and the
// first SaveAsync log a Warning with the reason, which names the folder; Load gives nothing.
//
// One caller at a time (see the interface); the file system is its only state.
class FileDiscoveredPropertiesStore final : public IDiscoveredPropertiesStore {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.Diagnostics.Features.Identity.FileDiscoveredPropertiesStore";
    static constexpr const char* kFileName = "lumiq.discovered-properties.json";
    static constexpr std::int32_t kCurrentVersion = 2;
    // Far above any file the discovery writes (a few kilobytes per camera model).
    static constexpr std::int64_t kMaxFileBytes = 4 * 1024 * 1024;

    // `path`: the file's full path; its folder must exist. With `unavailableReason` the store is
    // unavailable (see above).
    FileDiscoveredPropertiesStore(const std::filesystem::path& path,
                                  const Lumiq::Log::LoggerFactory& loggerFactory,
                                  std::optional<std::string> unavailableReason = std::nullopt);

    // kFileName in the user's private temporary folder, which is created or checked (throws
    // std::filesystem::filesystem_error or std::runtime_error when it cannot be used).
    static std::filesystem::path DefaultPath();
    // The store at DefaultPath; an unavailable one, with the failure's text, when the folder cannot be
    // used (the program goes on without kept discoveries). Never throws for the folder.
    static std::shared_ptr<FileDiscoveredPropertiesStore> AtDefaultPath(
        const Lumiq::Log::LoggerFactory& loggerFactory);

    const std::string& Path() const override { return path_; }
    std::optional<DiscoveredPropertiesFile> Load() override;
    void SaveAsync(const DiscoveredPropertiesFile& file,
                   const Lumiq::Coord::CancellationToken& token) override;

    void TryDelete();
    void TryDelete(const std::filesystem::path& path);

  private:
    // True when unavailable, after the Warning (with `onceOnly`, only the first such call warns).
    bool ReportUnavailable(bool onceOnly);

    const std::string path_;
    const Lumiq::Log::Logger logger_;
    const std::optional<std::string> unavailableReason_;
    std::atomic<bool> reportedForSave_{false};
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
