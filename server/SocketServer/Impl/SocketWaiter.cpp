#include "server/SocketServer/Impl/SocketWaiter.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "base/coord/CancellationTokenRegistration.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "server/SocketServer/SocketException.hpp"

namespace Lumiqhost::SocketServer::Impl {

using Lumiq::Coord::CancellationToken;

SocketWaiter::SocketWaiter() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wake_ < 0) {
        throw SocketException(errno, "eventfd");
    }
}

SocketWaiter::~SocketWaiter() {
    ::close(wake_);
}

void SocketWaiter::WaitReady(int descriptor, short events, const CancellationToken& token) {
    token.ThrowIfCancellationRequested();
    const int wake = wake_;
    std::atomic<bool> woken{false};
    Lumiq::Coord::CancellationTokenRegistration registration = token.Register([wake, &woken] {
        woken.store(true, std::memory_order_release);
        const std::uint64_t one = 1;
        // Fails only when the counter is full, which one wake per wait never reaches.
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    });
    pollfd descriptors[2] = {{descriptor, events, 0}, {wake_, POLLIN, 0}};
    int ready = 0;
    do {
        ready = ::poll(descriptors, 2, -1);
    } while (ready < 0 && errno == EINTR);
    const int error = errno;
    registration.Unregister();  // waits for a running callback, so the drain below is the last word
    if (woken.load(std::memory_order_acquire)) {
        std::uint64_t count = 0;
        // The callback's one write is there to read; nothing else can fail here.
        [[maybe_unused]] const ssize_t drained = ::read(wake_, &count, sizeof count);
    }
    if (ready < 0) {
        throw SocketException(error, "poll");
    }
    if (token.IsCancellationRequested()) {
        throw Lumiq::Coord::OperationCanceledException(token);
    }
}

}  // namespace Lumiqhost::SocketServer::Impl
