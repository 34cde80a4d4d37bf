#pragma once

#include <cstdint>
#include <filesystem>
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
// or the literal null is deleted (Information), an unreadable or malformed one too (Warning). SaveAsync
// writes a new file beside the target under a unique name, created exclusively (never through a link,
// mode 0600), flushes it to disk and renames it over the target, so readers see the old or the new
// content, never a part. A save that cannot write logs a Warning, removes its temporary file and returns
// normally; a cancelled token throws Lumiq::Coord::OperationCanceledException (temporary file removed).
// TryDelete logs a Warning for a file it cannot delete and never throws.
//
// One caller at a time (see the interface); the file system is its only state.
class FileDiscoveredPropertiesStore final : public IDiscoveredPropertiesStore {
  public:
    static constexpr const char* kSourceContext =
        "Lumiqhost.Diagnostics.Features.Identity.FileDiscoveredPropertiesStore";
    static constexpr const char* kFileName = "lumiq.discovered-properties.json";
    static constexpr std::int32_t kCurrentVersion = 2;

    // `path`: the file's full path; its folder must exist.
    FileDiscoveredPropertiesStore(std::filesystem::path path, const Lumiq::Log::LoggerFactory& loggerFactory);

    // kFileName in the user's private temporary folder, which is created or checked (throws
    // std::filesystem::filesystem_error or std::runtime_error when it cannot be used).
    static std::filesystem::path DefaultPath();

    const std::string& Path() const override { return path_; }
    std::optional<DiscoveredPropertiesFile> Load() override;
    void SaveAsync(const DiscoveredPropertiesFile& file,
                   const Lumiq::Coord::CancellationToken& token) override;

    void TryDelete();
    void TryDelete(const std::filesystem::path& path);

  private:
    const std::string path_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
