#pragma once

#include <functional>
#include <thread>
#include <utility>

namespace Lumiq::Coord {

// Starts a thread that runs `body` and detaches it; throws when it cannot (std::thread throws
// std::system_error when the process may start no more threads). The seam of every thread start
// that can fail, so a test can make it fail without exhausting the machine. An empty starter means
// std::thread.
using ThreadStarter = std::function<void(std::function<void()> body)>;

// Runs `body` on a new detached thread through `starter` (std::thread when it is empty); throws what
// the start threw, and then `body` has not run and will not.
inline void StartDetachedThread(const ThreadStarter& starter, std::function<void()> body) {
    if (starter) {
        starter(std::move(body));
    } else {
        std::thread(std::move(body)).detach();
    }
}

}  // namespace Lumiq::Coord
