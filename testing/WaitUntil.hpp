#pragma once
// Bounded waits for tests: the default bound, and polling a condition until it holds.

#include <chrono>
#include <functional>
#include <thread>

namespace Lumiq::Testing {

// How long a test waits for something that should happen at once on a healthy machine.
inline constexpr std::chrono::seconds kWaitBound{10};

// Polls until the condition holds; false when the bound ran out first.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::nanoseconds timeout = kWaitBound) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace Lumiq::Testing
