#include "base/log/ConsoleSink.hpp"

#include <cerrno>
#include <mutex>
#include <string>

#include "base/log/LineTemplateFormatter.hpp"

namespace Lumiq::Log {

namespace {

// One lock for every console sink: two sinks on the same descriptor still never interleave. Never
// destroyed, so a thread still logging during process exit finds it intact.
std::mutex& ConsoleWriteMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

}  // namespace

ConsoleSink::ConsoleSink(std::shared_ptr<const ILogEventFormatter> formatter, int fd)
    : formatter_(formatter ? std::move(formatter) : std::make_shared<LineTemplateFormatter>()), fd_(fd) {}

void ConsoleSink::Emit(const LogEvent& event) noexcept {
    std::string text;
    try {
        formatter_->Format(event, text);
    } catch (...) {
        return;
    }
    std::lock_guard lock(ConsoleWriteMutex());
    const char* data = text.data();
    std::size_t remaining = text.size();
    while (remaining > 0) {
        ssize_t written = ::write(fd_, data, remaining);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // the output is gone: the line is lost
        }
        data += written;
        remaining -= static_cast<std::size_t>(written);
    }
}

}  // namespace Lumiq::Log
