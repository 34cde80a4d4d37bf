#pragma once
// The log file output: "<base><yyyyMMdd>.log" in a folder, the date being the local date of the sink's
// clock when a line is written. A new file starts on each new local day and when the current file has
// reached the size limit (then "<base><yyyyMMdd>_001.log", "_002" and so on). Whenever a file is started,
// the files of exactly this base name beyond the newest `retainedFileCountLimit` (by date, then
// sequence; the current one included) are deleted; other names are never touched ("lqh" leaves
// "lqh-diag" files alone).
//
// At the first line, the newest existing file of today is appended to when it is under the limit. Each
// file is held with an exclusive lock (one writer per file): a file that another writer holds is skipped
// for the next sequence number. Every line is written through at once, as UTF-8, whole under the sink's
// lock. A failing file loses its lines; Emit never throws.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/log/ILogEventFormatter.hpp"
#include "base/log/ILogEventSink.hpp"

namespace Lumiqhost::Logging {

struct RollingFileSinkOptions {
    std::filesystem::path directory;  // the working directory when empty
    std::string baseName = "lqh";
    std::uint64_t fileSizeLimitBytes = 52'428'800;
    std::size_t retainedFileCountLimit = 31;
    std::shared_ptr<const Lumiq::Log::ILogEventFormatter> formatter;  // the line template when empty
    // The time that decides the file's date; the system clock when empty.
    std::function<std::chrono::system_clock::time_point()> clock;
};

class RollingFileSink final : public Lumiq::Log::ILogEventSink {
  public:
    explicit RollingFileSink(RollingFileSinkOptions options);
    ~RollingFileSink() override;

    RollingFileSink(const RollingFileSink&) = delete;
    RollingFileSink& operator=(const RollingFileSink&) = delete;

    void Emit(const Lumiq::Log::LogEvent& event) noexcept override;
    void Close() noexcept override;

    // The file being written, or empty before the first line and after Close.
    std::filesystem::path CurrentPath() const;

    // "<base><yyyyMMdd>.log" for sequence 0, "<base><yyyyMMdd>_<nnn>.log" after.
    static std::string FileName(const std::string& baseName, const std::string& date, int sequence);

  private:
    struct Match {
        std::string date;
        int sequence = 0;
        std::filesystem::path path;
    };

    void OpenFor(const std::string& date, int firstSequence);
    void CloseFile() noexcept;
    void ApplyRetention();
    std::vector<Match> FindFiles() const;
    bool ParseName(const std::string& name, Match& match) const;

    RollingFileSinkOptions options_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    std::string date_;
    int sequence_ = 0;
    std::uint64_t size_ = 0;
    std::filesystem::path path_;
    bool closed_ = false;
};

}  // namespace Lumiqhost::Logging
