#pragma once
// Reads lines from a file descriptor (standard input in practice) in a way that a cancellation can end
// without losing anything: the wait for input is a poll on the descriptor and on a wake-up that the token
// triggers, and bytes are only taken from the descriptor when they are there. What was read beyond a line
// is kept for the next call, so a cancelled wait leaves the input untouched and the next line goes to
// the next read.
//
// A line ends at "\n", "\r\n" or a lone "\r"; the end of the input ends the last line. A line
// longer than kMaxLineBytes is skipped up to its end and reported as ConsoleLineTooLongException.
// One caller at a time; the descriptor is not owned and not changed (no non-blocking mode).

#include <cstddef>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::Utils {

class ConsoleLineTooLongException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TextLineReader {
  public:
    static constexpr std::size_t kMaxLineBytes = 1024 * 1024;

    explicit TextLineReader(int fd);
    ~TextLineReader();

    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // The next line without its line end, or none at the end of the input (every time it is called
    // there). Throws OperationCanceledException when the token is cancelled first, std::system_error on a
    // read failure.
    std::optional<std::string> ReadLine(const Lumiq::Coord::CancellationToken& token);

  private:
    // Takes one line out of buffer_ when it holds a complete one.
    std::optional<std::string> TakeLine();

    int fd_;
    int wakeFd_;
    std::mutex mutex_;
    std::string buffer_;
    std::size_t scanned_ = 0;    // buffer_ holds no line end before this offset
    bool discarding_ = false;    // skipping the rest of an over-long line
    bool skipLineFeed_ = false;  // the last line ended with "\r" at the end of the data read so far
};

}  // namespace Lumiqhost::Utils
