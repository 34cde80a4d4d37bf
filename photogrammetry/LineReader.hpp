#pragma once
// Reads lines from a file descriptor (standard input in the tool): the line feed, or a carriage
// return and line feed, stripped; a last line without a line feed counts. A line longer than the
// limit is skipped up to its line feed and reported as overlong.
#include <cstddef>
#include <string>

namespace Meshfold {

class LineReader {
  public:
    enum class Result { Line, Overlong, End };

    static constexpr size_t kMaxLineBytes = 1 << 20;

    explicit LineReader(int fd, size_t maxLineBytes = kMaxLineBytes) : fd_(fd), maxLineBytes_(maxLineBytes) {}

    // Blocks for the next line; End at the end of input or on a read error.
    Result ReadLine(std::string& line);

  private:
    bool Fill();

    int fd_;
    size_t maxLineBytes_;
    std::string buffer_;
    size_t start_ = 0;
    bool ended_ = false;
};

}  // namespace Meshfold
