#include "base/log/ConsoleSink.hpp"

#include <cerrno>
#include <mutex>
#include <string>

#include "base/log/LineTemplateFormatter.hpp"

namespace Lumiq::Log {

std::mutex& ConsoleWriteMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

bool WriteToConsole(int fd, std::string_view text) noexcept {
    std::lock_guard lock(ConsoleWriteMutex());
    const char* data = text.data();
    std::size_t remaining = text.size();
    while (remaining > 0) {
        ssize_t written = ::write(fd, data, remaining);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        remaining -= static_cast<std::size_t>(written);
    }
    return true;
}

ConsoleSink::ConsoleSink(std::shared_ptr<const ILogEventFormatter> formatter, int fd)
    : formatter_(formatter ? std::move(formatter) : std::make_shared<LineTemplateFormatter>()), fd_(fd) {}

void ConsoleSink::Emit(const LogEvent& event) noexcept {
    std::string text;
    try {
        formatter_->Format(event, text);
    } catch (...) {
        return;
    }
    // A failed descriptor loses the line: the output is gone.
    WriteToConsole(fd_, text);
}

}  // namespace Lumiq::Log
