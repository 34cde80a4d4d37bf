#include "photogrammetry/tests/support/CapturingLineWriter.hpp"

#include <cerrno>
#include <system_error>

namespace Meshfold {

void CapturingLineWriter::writeLine(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (fails_ && fails_(text)) {
        throw std::system_error(EPIPE, std::generic_category(), "write to standard output");
    }
    lines_.emplace_back(text);
    changed_.notify_all();
}

void CapturingLineWriter::FailWhen(std::function<bool(std::string_view)> fails) {
    std::lock_guard lock(mutex_);
    fails_ = std::move(fails);
}

std::vector<std::string> CapturingLineWriter::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool CapturingLineWriter::WaitForLine(const std::function<bool(const std::string&)>& matches,
                                      std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        for (const std::string& line : lines_) {
            if (matches(line)) {
                return true;
            }
        }
        return false;
    });
}

bool CapturingLineWriter::WaitForLineStartingWith(std::string_view prefix,
                                                  std::chrono::milliseconds timeout) const {
    return WaitForLine([&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, timeout);
}

}  // namespace Meshfold
