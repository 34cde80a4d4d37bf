#pragma once
// The one writer of standard output. Every line (text and one line feed) is written as one unit
// under one lock, so lines of concurrent tasks never mix. Reply lines use writeLine, which throws
// std::system_error when the write fails; console lines for people use printLine, which never
// fails, writes invalid UTF-8 as U+FFFD (as the reply lines beside them are written) and control
// characters as visible escapes, so that no text can start a line of its own.
#include <mutex>
#include <string>
#include <string_view>

namespace Meshfold {

class LineWriter {
  public:
    virtual ~LineWriter() = default;

    // Writes `text` and one line feed; throws std::system_error on a failed write.
    virtual void writeLine(std::string_view text) = 0;

    // Writes a console line: invalid UTF-8 becomes U+FFFD, control characters escapes
    // (Lumiq::Text::WithVisibleControls); failures are dropped.
    void printLine(std::string_view text);
};

// Writes to a file descriptor (standard output in the tool) with write(2), unbuffered.
class FdLineWriter : public LineWriter {
  public:
    explicit FdLineWriter(int fd) : fd_(fd) {}

    void writeLine(std::string_view text) override;

  private:
    int fd_;
    std::mutex mutex_;
};

}  // namespace Meshfold
