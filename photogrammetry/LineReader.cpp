#include "photogrammetry/LineReader.hpp"

#include <unistd.h>

#include <cerrno>

namespace Meshfold {

bool LineReader::Fill() {
    if (ended_) {
        return false;
    }
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    char chunk[65536];
    while (true) {
        ssize_t count = ::read(fd_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(count));
        return true;
    }
}

LineReader::Result LineReader::ReadLine(std::string& line) {
    bool overlong = false;
    size_t scanned = 0;  // bytes after start_ already searched for a line feed
    while (true) {
        size_t newline = buffer_.find('\n', start_ + scanned);
        if (newline != std::string::npos) {
            size_t length = newline - start_;
            bool tooLong = overlong || length > maxLineBytes_ + 1;
            if (!tooLong) {
                line.assign(buffer_, start_, length);
            }
            start_ = newline + 1;
            if (tooLong) {
                return Result::Overlong;
            }
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return Result::Line;
        }
        if (buffer_.size() - start_ > maxLineBytes_ + 1) {
            // Keep nothing of an overlong line; look for its end in what follows.
            overlong = true;
            buffer_.clear();
            start_ = 0;
            scanned = 0;
        } else {
            scanned = buffer_.size() - start_;
        }
        if (!Fill()) {
            if (overlong) {
                return Result::Overlong;
            }
            if (start_ < buffer_.size()) {
                line.assign(buffer_, start_, std::string::npos);
                start_ = buffer_.size();
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                return Result::Line;
            }
            return Result::End;
        }
    }
}

}  // namespace Meshfold
