#include "simulator/SimControlFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/text/AsciiWhiteSpace.hpp"

namespace Lumiq::Sim {

void SimControlFile::Follow(const std::string& path) {
    path_ = path;
    offset_ = 0;
    partial_.clear();
    skippingLongLine_ = false;
}

std::vector<std::string> SimControlFile::ReadNewLines() {
    std::vector<std::string> lines;
    if (path_.empty()) {
        return lines;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return lines;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) < offset_) {
        // Truncated (and perhaps written again): start over.
        offset_ = 0;
        partial_.clear();
        skippingLongLine_ = false;
    }
    char chunk[16 * 1024];
    for (;;) {
        const auto n = ::pread(fd, chunk, sizeof(chunk), static_cast<off_t>(offset_));
        if (n <= 0) {
            break;
        }
        offset_ += static_cast<std::uint64_t>(n);
        Take(chunk, static_cast<std::size_t>(n), lines);
    }
    ::close(fd);
    return lines;
}

void SimControlFile::Take(const char* data, std::size_t size, std::vector<std::string>& lines) {
    while (size > 0) {
        const auto* newline = static_cast<const char*>(std::memchr(data, '\n', size));
        const std::size_t piece = newline == nullptr ? size : static_cast<std::size_t>(newline - data);
        if (!skippingLongLine_) {
            if (partial_.size() + piece > kMaxLineBytes) {
                std::fprintf(stderr, "EDSDK simulator: control line longer than %zu bytes skipped\n",
                             kMaxLineBytes);
                partial_.clear();
                skippingLongLine_ = true;
            } else {
                partial_.append(data, piece);
            }
        }
        if (newline == nullptr) {
            return;
        }
        EndLine(lines);
        data += piece + 1;
        size -= piece + 1;
    }
}

void SimControlFile::EndLine(std::vector<std::string>& lines) {
    if (!skippingLongLine_ && !Lumiq::Text::IsAsciiBlank(partial_, Lumiq::Text::kJsonWhiteSpace)) {
        lines.push_back(partial_);
    }
    partial_.clear();
    skippingLongLine_ = false;
}

}  // namespace Lumiq::Sim
