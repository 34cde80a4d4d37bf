#include "photogrammetry/LineWriter.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/text/Utf8.hpp"
#include "base/text/VisibleControls.hpp"

namespace Meshfold {

void LineWriter::printLine(std::string_view text) {
    try {
        writeLine(Lumiq::Text::WithVisibleControls(Lumiq::Text::RepairUtf8(text)));
    } catch (const std::exception&) {
        // A console line that cannot be written is lost; the host reads only reply lines.
    }
}

void FdLineWriter::writeLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    std::string_view rest = line;
    while (!rest.empty()) {
        ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "write to standard output");
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace Meshfold
