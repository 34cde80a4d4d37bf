#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "diagnostics/engine/Services/UtcClock.hpp"

namespace Lumiqhost::Diagnostics::Services {

// Removes the stale per-run working folders of a diagnostics working folder before a method makes a new
// one: every immediate subfolder last written more than an hour before the clock's now (judged once,
// before the walk). Files directly in the folder are never touched, and no symbolic link is followed:
// a folder that is a link is not walked, a link among its entries is left as it is, and a stale
// subfolder goes with its own entries only (a link inside it is removed, not its target).
//
// Any thread; keeps no state but its logger and clock. Never throws: a subfolder that cannot be judged
// or deleted is logged at Warning and the walk goes on; a folder that cannot be walked is logged at
// Warning and the clean-up ends.
class TempDirectoryCleanup {
  public:
    static constexpr std::string_view kSourceContext = "Lumiqhost.Diagnostics.Services.TempDirectoryCleanup";
    static constexpr std::chrono::hours kMaxAge{1};

    // Deletes one stale subfolder with everything in it (links inside it removed, never followed); throws
    // what the file system reports. None: std::filesystem::remove_all.
    using RemoveTree = std::function<void(const std::filesystem::path&)>;

    explicit TempDirectoryCleanup(const Lumiq::Log::LoggerFactory& loggers, UtcClock clock = SystemUtcClock(),
                                  RemoveTree removeTree = nullptr);

    void CleanupOldDirectories(const std::filesystem::path& parentDirectory) const noexcept;

  private:
    void DeleteIfOlder(const std::filesystem::directory_entry& entry,
                       std::chrono::system_clock::time_point limit) const;

    Lumiq::Log::Logger logger_;
    UtcClock clock_;
    RemoveTree removeTree_;
};

}  // namespace Lumiqhost::Diagnostics::Services
