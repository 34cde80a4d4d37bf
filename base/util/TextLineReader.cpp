/*
 * Turns the bytes of a descriptor into lines. ReadLine first asks TakeLine for a line already in
 * buffer_, and only then polls, reads a chunk, appends it and asks again. Between calls, buffer_
 * and the two flags carry over unread text, an over-long line being skipped and a line end split
 * between two reads.
 */
#include "base/util/TextLineReader.hpp"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "base/coord/CancellationTokenRegistration.hpp"
#include "base/coord/OperationCanceledException.hpp"

namespace Lumiqhost::Utils {

namespace {

constexpr std::size_t kReadChunk = 4096;

// A read of an eventfd resets its counter, and the descriptor is non-blocking, so the loop ends as
// soon as nothing is pending.
void DrainWake(int wakeFd) {
    std::uint64_t count = 0;
    while (::read(wakeFd, &count, sizeof count) > 0) {
    }
}

}  // namespace

TextLineReader::TextLineReader(int fd) : fd_(fd), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

TextLineReader::~TextLineReader() {
    ::close(wakeFd_);
}

std::optional<std::string> TextLineReader::TakeLine() {
    // If "ab\r" and "\ncd\n" arrive in separate reads, the "\n" is dropped here, so the second
    // line is "cd" and not an empty one. The flag waits until a byte is there.
    if (skipLineFeed_ && !buffer_.empty()) {
        if (buffer_.front() == '\n') {
            buffer_.erase(0, 1);
            scanned_ = 0;
        }
        skipLineFeed_ = false;
    }
    std::size_t end = buffer_.find_first_of("\r\n", scanned_);
    if (end == std::string::npos) {
        scanned_ = buffer_.size();
        // Dropping the bytes keeps memory bounded while the line end is still to come; discarding_
        // remembers that the line must be reported. A line of exactly kMaxLineBytes is still
        // accepted.
        if (discarding_ || buffer_.size() > kMaxLineBytes) {
            buffer_.clear();
            scanned_ = 0;
            discarding_ = true;
        }
        return std::nullopt;
    }
    const bool tooLong = discarding_ || end > kMaxLineBytes;
    std::string line = tooLong ? std::string() : buffer_.substr(0, end);
    std::size_t consumed = end + 1;
    if (buffer_[end] == '\r') {
        if (end + 1 < buffer_.size()) {
            consumed += buffer_[end + 1] == '\n' ? 1 : 0;
        } else {
            skipLineFeed_ = true;  // a "\n" that arrives next still belongs to this line end
        }
    }
    buffer_.erase(0, consumed);
    scanned_ = 0;
    // The line is already removed and the flag reset before the throw, so the next call starts
    // with the following line.
    if (tooLong) {
        discarding_ = false;
        throw ConsoleLineTooLongException("The input line is longer than the limit and was skipped.");
    }
    return line;
}

std::optional<std::string> TextLineReader::ReadLine(const Lumiq::Coord::CancellationToken& token) {
    std::lock_guard lock(mutex_);
    token.ThrowIfCancellationRequested();
    if (std::optional<std::string> line = TakeLine()) {
        return line;
    }
    // Must come before the registration: drained afterwards, a new cancellation's wake-up could be
    // lost and the poll would wait on. Left undrained, an old wake-up would make every poll return
    // at once.
    DrainWake(wakeFd_);
    const int wakeFd = wakeFd_;
    Lumiq::Coord::CancellationTokenRegistration wake = token.Register([wakeFd] {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFd, &one, sizeof one);
    });
    while (true) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "poll on the console input");
        }
        // Checked before the read, so input that is ready at the same moment stays in the
        // descriptor.
        if (token.IsCancellationRequested()) {
            throw Lumiq::Coord::OperationCanceledException(token);
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) {
            continue;
        }
        char chunk[kReadChunk];
        ssize_t count = ::read(fd_, chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "read from the console input");
        }
        if (count == 0) {
            // End of the input: what is left is the last line.
            if (discarding_) {
                discarding_ = false;
                buffer_.clear();
                throw ConsoleLineTooLongException("The input line is longer than the limit and was skipped.");
            }
            if (buffer_.empty()) {
                return std::nullopt;
            }
            std::string line = std::move(buffer_);
            // A moved-from string has an unspecified value, so it is cleared explicitly.
            buffer_.clear();
            scanned_ = 0;
            return line;
        }
        buffer_.append(chunk, static_cast<std::size_t>(count));
        if (std::optional<std::string> line = TakeLine()) {
            return line;
        }
    }
}

}  // namespace Lumiqhost::Utils
