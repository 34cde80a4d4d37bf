#pragma once
// A thread start that fails as it does in a process that may start no more threads, for the thread
// starter seam of the code under test.

#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "base/coord/ThreadStarter.hpp"

namespace Lumiq::Testing {

// The first `failures` starts throw std::system_error "Resource temporarily unavailable" (what
// std::thread throws then) and run nothing; later starts run the body on a detached std::thread.
// Copies share the count; any thread.
inline Lumiq::Coord::ThreadStarter FailingFirstThreadStarts(int failures) {
    auto left = std::make_shared<std::atomic<int>>(failures);
    return [left](std::function<void()> body) {
        if (left->fetch_sub(1) > 0) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        std::thread(std::move(body)).detach();
    };
}

}  // namespace Lumiq::Testing
