/*
 * Appends formatted log lines to a dated, numbered file and moves to another when the day changes
 * or the size limit is reached. Emit formats a line, then under the mutex compares dates, picks a
 * sequence number and calls OpenFor, which locks a usable file and prunes old ones through
 * ApplyRetention. FindFiles and ParseName recover date and sequence from the names on disk, so
 * numbering carries on after a restart.
 */
#include "app/lumiqhost/Logging/RollingFileSink.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/log/LineTemplateFormatter.hpp"

namespace Lumiqhost::Logging {

namespace {

// Sequence numbers tried past a full or locked file before the line is given up.
constexpr int kMaxOpenAttempts = 100;

std::string LocalDate(std::chrono::system_clock::time_point now) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return fmt::format("{:04}{:02}{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

RollingFileSink::RollingFileSink(RollingFileSinkOptions options) : options_(std::move(options)) {
    if (!options_.formatter) {
        options_.formatter = std::make_shared<Lumiq::Log::LineTemplateFormatter>();
    }
    if (!options_.clock) {
        options_.clock = [] { return std::chrono::system_clock::now(); };
    }
    if (options_.directory.empty()) {
        std::error_code ec;
        // Resolved once here, so a later change of the working directory does not move the log.
        options_.directory = std::filesystem::current_path(ec);
    }
}

RollingFileSink::~RollingFileSink() {
    CloseFile();
}

std::string RollingFileSink::FileName(const std::string& baseName, const std::string& date, int sequence) {
    if (sequence == 0) {
        return baseName + date + ".log";
    }
    return fmt::format("{}{}_{:03}.log", baseName, date, sequence);
}

std::filesystem::path RollingFileSink::CurrentPath() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0 ? path_ : std::filesystem::path();
}

void RollingFileSink::Emit(const Lumiq::Log::LogEvent& event) noexcept {
    try {
        std::string line;
        // Formatting is done before the mutex is taken, so a slow formatter does not hold up
        // writes from other threads.
        options_.formatter->Format(event, line);
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        std::string date = LocalDate(options_.clock());
        if (date != date_) {
            // Start from the highest sequence on disk rather than going back to the day's earlier
            // files: with _001 and _002 present the search begins at 2, with none at 0.
            int newest = 0;
            for (const Match& match : FindFiles()) {
                if (match.date == date) {
                    newest = std::max(newest, match.sequence);
                }
            }
            OpenFor(date, newest);
        } else if (fd_ < 0) {
            // Same day but no open file, because an earlier OpenFor failed: try again from the
            // sequence where it stopped.
            OpenFor(date, sequence_);
        }
        // The size is tested before a write and a line is not split, so a file may pass the limit
        // by part of its last line: with limit 100 and size 99, a 50-byte line still goes in and
        // the next line starts a new file.
        if (fd_ >= 0 && size_ >= options_.fileSizeLimitBytes) {
            OpenFor(date, sequence_ + 1);
        }
        if (fd_ < 0) {
            return;
        }
        const char* data = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            ssize_t written = ::write(fd_, data, left);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;  // the rest of the line is lost
            }
            // write may accept only part of the data, so continue from there and count just the
            // bytes that reached the file.
            data += written;
            left -= static_cast<std::size_t>(written);
            size_ += static_cast<std::uint64_t>(written);
        }
    } catch (...) {
        // A line that cannot be formatted or written is lost.
    }
}

void RollingFileSink::Close() noexcept {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so an Emit waiting for it sees the flag and does not reopen a file.
    closed_ = true;
    CloseFile();
}

void RollingFileSink::CloseFile() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);  // also releases the lock
        fd_ = -1;
    }
}

void RollingFileSink::OpenFor(const std::string& date, int firstSequence) {
    // Closing first leaves fd_ at -1 if no file can be opened, which is how Emit knows to drop the
    // line.
    CloseFile();
    date_ = date;
    sequence_ = firstSequence;
    for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt, ++sequence_) {
        std::filesystem::path path = options_.directory / FileName(options_.baseName, date, sequence_);
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            return;  // not writable: lines are lost until the next attempt
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;  // another writer holds it
        }
        // The size is read once the lock is held, when no other writer that respects the lock can
        // still be adding to the file.
        struct stat info {};
        if (::fstat(fd, &info) != 0 ||
            static_cast<std::uint64_t>(info.st_size) >= options_.fileSizeLimitBytes) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        size_ = static_cast<std::uint64_t>(info.st_size);
        path_ = std::move(path);
        ApplyRetention();
        return;
    }
}

bool RollingFileSink::ParseName(const std::string& name, Match& match) const {
    const std::string& base = options_.baseName;
    constexpr std::string_view kExtension = ".log";
    // The length test comes first and keeps the compares and the substr below in range: base,
    // eight date digits and extension must all fit.
    if (name.size() < base.size() + 8 + kExtension.size() || name.compare(0, base.size(), base) != 0 ||
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0) {
        return false;
    }
    std::string_view rest(name);
    rest = rest.substr(base.size(), rest.size() - base.size() - kExtension.size());
    std::string_view date = rest.substr(0, 8);
    if (!AllDigits(date)) {
        return false;
    }
    rest.remove_prefix(8);
    int sequence = 0;
    if (!rest.empty()) {
        // A suffix is an underscore and three to nine digits, which keeps stoi within int; "_012"
        // gives 12. With base "lqh", an "lqh-diag" file has already failed above, since its date
        // part begins with "-diag".
        if (rest.front() != '_' || rest.size() < 4 || rest.size() > 10 || !AllDigits(rest.substr(1))) {
            return false;
        }
        sequence = std::stoi(std::string(rest.substr(1)));
    }
    match.date = std::string(date);
    match.sequence = sequence;
    return true;
}

std::vector<RollingFileSink::Match> RollingFileSink::FindFiles() const {
    std::vector<Match> matches;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(options_.directory, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        Match match;
        if (ParseName(it->path().filename().string(), match)) {
            match.path = it->path();
            matches.push_back(std::move(match));
        }
    }
    return matches;
}

void RollingFileSink::ApplyRetention() {
    if (options_.retainedFileCountLimit == 0) {
        return;
    }
    std::vector<Match> matches = FindFiles();
    // Newest first; dates are eight digits each, so comparing them as text gives calendar order.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.date != b.date ? a.date > b.date : a.sequence > b.sequence;
    });
    std::size_t kept = 1;  // the current file
    for (const Match& match : matches) {
        // The current file is already counted in kept, so it is passed over wherever it sorts.
        // With a limit of 3 and five other files, the two newest of those stay and three are
        // removed.
        if (match.path.filename() == path_.filename()) {
            continue;
        }
        if (kept < options_.retainedFileCountLimit) {
            ++kept;
            continue;
        }
        std::error_code ec;
        std::filesystem::remove(match.path, ec);
    }
}

}  // namespace Lumiqhost::Logging
