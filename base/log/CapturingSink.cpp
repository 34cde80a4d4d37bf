#include "base/log/CapturingSink.hpp"

namespace Lumiq::Log {

void CapturingSink::Emit(const LogEvent& event) noexcept {
    try {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    } catch (...) {
        return;
    }
    changed_.notify_all();
}

std::vector<LogEvent> CapturingSink::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> CapturingSink::Messages() const {
    std::vector<std::string> messages;
    for (const auto& event : Events()) {
        messages.push_back(MessageOf(event));
    }
    return messages;
}

std::string CapturingSink::MessageOf(const LogEvent& event) {
    return event.RenderMessage(MessageRenderStyle{true, true});
}

std::size_t CapturingSink::Count() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

void CapturingSink::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

bool CapturingSink::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
}

}  // namespace Lumiq::Log
