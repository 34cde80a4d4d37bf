/*
 * Keeps the discovered properties in one JSON file, reading it with a size limit and replacing it
 * as a whole. Load returns nothing for a missing file and deletes one that it cannot read, cannot
 * parse or finds in another version. SaveAsync writes a temporary file beside the target and
 * renames it over the target, so a reader sees either the old or the new content. File errors are
 * logged and not thrown, while cancellation reaches the caller. A store built with an unavailable
 * reason neither loads nor saves and only logs that reason.
 */
#include "diagnostics/engine/Features/Identity/FileDiscoveredPropertiesStore.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/json/JsonReader.hpp"
#include "base/text/WholeFile.hpp"
#include "base/util/FileDescriptor.hpp"
#include "base/util/UserTemporaryDirectory.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/engine/Services/DiagnosticsWorkingDirectory.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

namespace {

using Lumiqhost::Utils::FileDescriptor;

constexpr int kTemporaryNameAttempts = 16;

// Call it directly after the failed system call, since errno is read only here.
[[noreturn]] void ThrowLastError(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The whole file, when it is a regular file of at most `maxBytes`; opened without blocking (a FIFO or a
// device never holds the caller up) and never through a link.
std::string ReadGuardedFile(const std::string& path, std::int64_t maxBytes) {
    using Failure = Lumiq::Text::RegularFileText::Failure;
    Lumiq::Text::RegularFileText read = Lumiq::Text::ReadRegularFile(path, static_cast<std::size_t>(maxBytes),
                                                                     Lumiq::Text::LinkPolicy::Refuse);
    // Each known failure becomes a std::system_error, the type that Load catches to log and
    // delete. The link check, the file type and the size limit therefore all end in the same way
    // as a failed read.
    switch (read.failure) {
        case Failure::None:
            return std::move(read.text);
        case Failure::Open:
            throw std::system_error(read.error, std::generic_category(), "open " + path);
        case Failure::Stat:
            throw std::system_error(read.error, std::generic_category(), "fstat " + path);
        case Failure::NotRegularFile:
            throw std::system_error(EINVAL, std::generic_category(), path + " is not a regular file");
        case Failure::TooLarge:
            throw std::system_error(EFBIG, std::generic_category(),
                                    fmt::format("{} is larger than {} bytes", path, maxBytes));
        case Failure::Read:
            throw std::system_error(read.error, std::generic_category(), "read " + path);
    }
    // Reached only by a value outside the cases above; Load does not catch this type, so it would
    // pass on to the caller.
    throw std::logic_error("unknown regular-file read failure");
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    // write may take only part of the bytes, so the view shrinks by what was written until nothing
    // is left. A call interrupted by a signal is repeated with the same bytes.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ThrowLastError("write " + path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A new file beside `target` under a name no one else uses, created exclusively and never through a
// link; the caller owns the file.
std::pair<std::string, int> CreateTemporaryBeside(const std::string& target) {
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        // The name is in the target's own folder because rename cannot move a file across file
        // systems. Two 32-bit random numbers give 16 hex digits after ".tmp.".
        std::string name = fmt::format("{}.tmp.{:08x}{:08x}", target, random(), random());
        // O_CREAT with O_EXCL fails when the name exists, even as a link, so a file that is
        // already there is not overwritten. Mode 0600 leaves access to the owner alone.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return {std::move(name), fd};
        }
        // Only a name already in use is worth another try; other errors end the search at once.
        // Attempts count from 0, so the sixteenth collision, at attempt 15, throws.
        if (errno != EEXIST || attempt + 1 >= kTemporaryNameAttempts) {
            ThrowLastError("create " + name);
        }
    }
}

}  // namespace

FileDiscoveredPropertiesStore::FileDiscoveredPropertiesStore(const std::filesystem::path& path,
                                                             const Lumiq::Log::LoggerFactory& loggerFactory,
                                                             std::optional<std::string> unavailableReason)
    : path_(path.string()),
      logger_(loggerFactory.CreateLogger(kSourceContext)),
      unavailableReason_(std::move(unavailableReason)) {}

std::filesystem::path FileDiscoveredPropertiesStore::DefaultPath() {
    return Lumiqhost::Utils::UserTemporaryDirectory(
               std::filesystem::temp_directory_path(),
               Services::DiagnosticsWorkingDirectory::kUserFolderPrefix) /
           kFileName;
}

std::shared_ptr<FileDiscoveredPropertiesStore> FileDiscoveredPropertiesStore::AtDefaultPath(
    const Lumiq::Log::LoggerFactory& loggerFactory) {
    // Starts as a bare folder name, so that the handler below still has a path to build on when
    // finding the temporary directory is what failed.
    std::filesystem::path folder =
        fmt::format("{}{}", Services::DiagnosticsWorkingDirectory::kUserFolderPrefix, ::getuid());
    try {
        folder = std::filesystem::temp_directory_path() / folder;
        return std::make_shared<FileDiscoveredPropertiesStore>(DefaultPath(), loggerFactory);
    } catch (const std::exception& failure) {
        // The failure becomes the store's unavailable reason, so callers still get a usable
        // object, and it runs without keeping anything.
        return std::make_shared<FileDiscoveredPropertiesStore>(folder / kFileName, loggerFactory,
                                                               failure.what());
    }
}

bool FileDiscoveredPropertiesStore::ReportUnavailable(bool onceOnly) {
    // The flag is touched only for saves. Load therefore warns on each call, and the first save
    // still warns once after it, while later saves stay silent.
    if (unavailableReason_ && !(onceOnly && reportedForSave_.exchange(true))) {
        logger_.Warning("Discovered properties are not kept: {Reason}", *unavailableReason_);
    }
    return unavailableReason_.has_value();
}

std::optional<DiscoveredPropertiesFile> FileDiscoveredPropertiesStore::Load() {
    if (ReportUnavailable(false)) {
        return std::nullopt;
    }
    try {
        // symlink_status does not follow links, so a link with a missing target counts as present
        // and is refused and removed below instead of being taken for a missing file.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path_))) {
            return std::nullopt;
        }
        const std::string text = ReadGuardedFile(path_, kMaxFileBytes);
        auto file = Contracts::Json::DiagnosticsJsonContext::Default()
                        .Deserialize<std::optional<DiscoveredPropertiesFile>>(text);
        // The version that the service writes must equal kCurrentVersion, or each file it saves
        // would be thrown away at the next start. JSON null gives no value and is discarded the
        // same way.
        if (file.has_value() && file->Version() == kCurrentVersion) {
            return file;
        }
        const std::optional<std::int32_t> version =
            file.has_value() ? std::optional<std::int32_t>(file->Version()) : std::nullopt;
        logger_.Information(
            "Discarding discovered-properties file at {Path}: version {Version} is not the current version "
            "{CurrentVersion}.",
            path_, version, kCurrentVersion);
        TryDelete(path_);
        return std::nullopt;
    } catch (const Lumiq::Json::JsonReadException&) {
        logger_.Warning(
            std::current_exception(),
            "Failed to load discovered-properties file at {Path}; deleting and starting from empty.", path_);
    } catch (const std::system_error&) {
        logger_.Warning(
            std::current_exception(),
            "Failed to load discovered-properties file at {Path}; deleting and starting from empty.", path_);
    }
    // Reached only from the two handlers above, so a file that failed once does not fail again at
    // the next start.
    TryDelete();
    return std::nullopt;
}

void FileDiscoveredPropertiesStore::SaveAsync(const DiscoveredPropertiesFile& file,
                                              const Lumiq::Coord::CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    // Comes after the cancellation check, so a cancelled token throws even when the store is
    // unavailable.
    if (ReportUnavailable(true)) {
        return;
    }
    const std::string json = Contracts::Json::DiagnosticsJsonContext::Default().Serialize(file);
    std::string temporary;
    try {
        auto [name, fd] = CreateTemporaryBeside(path_);
        // Remembered before the first write, so that the handlers below can delete a half-written
        // file. It stays empty when the creation itself failed, and then there is nothing to
        // delete.
        temporary = std::move(name);
        FileDescriptor out(fd);
        WriteAll(out.Get(), json, temporary);
        // Flushed before the rename, so that the target's name does not come to stand for content
        // that has not reached the disk.
        if (::fsync(out.Get()) != 0) {
            ThrowLastError("fsync " + temporary);
        }
        out.Close(temporary);
        // Last chance to cancel: the old file is still untouched, and the handler for other
        // exceptions removes the temporary one. Cancellation does not interrupt the writing or the
        // flush.
        token.ThrowIfCancellationRequested();
        if (::rename(temporary.c_str(), path_.c_str()) != 0) {
            ThrowLastError("rename " + temporary);
        }
        temporary.clear();
    } catch (const std::system_error&) {
        logger_.Warning(std::current_exception(), "Failed to persist discovered properties to {Path}.",
                        path_);
        if (!temporary.empty()) {
            TryDelete(temporary);
        }
    } catch (...) {
        if (!temporary.empty()) {
            TryDelete(temporary);
        }
        throw;
    }
}

void FileDiscoveredPropertiesStore::TryDelete() {
    TryDelete(path_);
}

void FileDiscoveredPropertiesStore::TryDelete(const std::filesystem::path& path) {
    // remove takes a link itself, never its target; a missing file is no error.
    std::error_code error;
    // remove also returns false when there was no file, so the error code decides whether
    // something went wrong.
    if (!std::filesystem::remove(path, error) && error) {
        logger_.Warning(std::make_exception_ptr(std::filesystem::filesystem_error("remove", path, error)),
                        "Failed to delete file at {Path}.", path.string());
    }
}

}  // namespace Lumiqhost::Diagnostics::Features::Identity
