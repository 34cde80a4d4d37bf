/*
 * Appends text by opening, writing and closing the file anew in each attempt. AppendOnce reports
 * an attempt as 0 or an errno, and the public method decides from that number whether to return,
 * throw or pause and try again. Cancellation is checked between attempts, not inside one.
 */
#include "base/util/FileOperationRetry.hpp"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "base/coord/Sleep.hpp"

namespace Lumiqhost::Utils {

namespace {

bool IsAccessDenied(int error) noexcept {
    return error == EACCES || error == EPERM || error == EISDIR || error == EROFS;
}

std::filesystem::filesystem_error Failure(const std::filesystem::path& path, int error) {
    return std::filesystem::filesystem_error("cannot append to the file", path,
                                             std::error_code(error, std::generic_category()));
}

// One attempt; returns 0 or the errno of the failure.
int AppendOnce(const std::filesystem::path& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    const char* data = text.data();
    std::size_t left = text.size();
    int error = 0;
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved at once, because the close below may overwrite errno. A write error also takes
            // precedence over a close error.
            error = errno;
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    return error;
}

}  // namespace

void FileOperationRetry::AppendAllTextWithRetryAsync(const std::filesystem::path& path, std::string_view text,
                                                     const Lumiq::Coord::CancellationToken& token,
                                                     int retries, int delayMs, const DelayFunction& delay) {
    const std::string& native = path.native();
    if (native.empty()) {
        throw std::invalid_argument("The path is empty.");
    }
    // open takes a C string, so a NUL would cut the path short and name another file.
    if (native.find('\0') != std::string::npos) {
        throw std::invalid_argument("The path contains a NUL character.");
    }
    int attemptsMade = 0;
    while (true) {
        token.ThrowIfCancellationRequested();
        int error = AppendOnce(path, text);
        if (error == 0) {
            return;
        }
        // attemptsMade counts the failures already followed by a pause. With retries = 2 it is 0,
        // 1 and 2 at this test, which gives three attempts and two pauses.
        if (IsAccessDenied(error) || attemptsMade >= retries) {
            throw Failure(path, error);
        }
        const std::chrono::milliseconds pause(delayMs);
        if (delay) {
            delay(pause, token);
        } else {
            Lumiq::Coord::Sleep(pause, token);
        }
        ++attemptsMade;
    }
}

}  // namespace Lumiqhost::Utils
