/*
 * Talks to a local server over one blocking TCP socket and cuts the incoming bytes into frames.
 * Receive is the one place that reads the socket: it appends to a buffer or marks the stream as
 * closed, and the reading methods loop over it until the buffer or that mark answers their
 * question. Each of them fixes its deadline once at the start, so many small arrivals cannot
 * stretch the wait.
 */
#include "testing/FrameClient.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace Lumiq::Testing {

namespace {

// Reads errno, so it must run before another call can overwrite it.
[[noreturn]] void ThrowLast(const std::string& call) {
    throw std::runtime_error("FrameClient: " + call + ": " + std::system_category().message(errno));
}

}  // namespace

FrameClient::FrameClient(std::uint16_t port, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (true) {
        // Each attempt takes a new socket, because POSIX leaves the state of a socket unspecified
        // after a failed connect.
        descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor_ < 0) {
            ThrowLast("socket");
        }
        if (::connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        // Saved because close may change errno; it is put back before ThrowLast reads it.
        const int error = errno;
        ::close(descriptor_);
        descriptor_ = -1;
        // Only a refusal is retried. The deadline is checked after the attempt, so even a zero
        // time-out tries once.
        if (error != ECONNREFUSED || std::chrono::steady_clock::now() >= deadline) {
            errno = error;
            ThrowLast("connect 127.0.0.1:" + std::to_string(port));
        }
        // A listener that is still starting: the bounded retry is the point of the time-out.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Sends small frames at once instead of letting them wait for earlier data to be acknowledged.
    const int on = 1;
    ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The source is left with descriptor -1, so its destructor closes nothing.
FrameClient::FrameClient(FrameClient&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      pending_(std::move(other.pending_)),
      closed_(other.closed_) {}

FrameClient& FrameClient::operator=(FrameClient&& other) noexcept {
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        pending_ = std::move(other.pending_);
        closed_ = other.closed_;
    }
    return *this;
}

FrameClient::~FrameClient() {
    Close();
}

void FrameClient::Send(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
        // connection into an error instead of a SIGPIPE that would end the test program.
        const ssize_t written = ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowLast("send");
        }
        sent += static_cast<std::size_t>(written);
    }
}

void FrameClient::SendFrame(std::string_view text) {
    std::string frame(text);
    frame.push_back(kSeparator);
    Send(frame);
}

FrameClient::ReadResult FrameClient::ReadFrame(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // The buffer is searched before the closed mark and the deadline, so complete frames that
        // arrived earlier are still handed out after the server closed or with a zero time-out. If
        // one read brings two frames, the second stays for the next call.
        const std::size_t end = pending_.find(kSeparator);
        if (end != std::string::npos) {
            ReadResult result{ReadStatus::Frame, pending_.substr(0, end)};
            pending_.erase(0, end + 1);
            return result;
        }
        if (closed_) {
            return {ReadStatus::Closed, {}};
        }
        if (!Receive(deadline)) {
            return {ReadStatus::TimedOut, {}};
        }
    }
}

std::string FrameClient::ReadFrameText(std::chrono::milliseconds timeout) {
    ReadResult result = ReadFrame(timeout);
    if (result.status == ReadStatus::TimedOut) {
        throw std::runtime_error("FrameClient: no frame within " + std::to_string(timeout.count()) + " ms");
    }
    if (result.status == ReadStatus::Closed) {
        throw std::runtime_error("FrameClient: the server closed the connection");
    }
    return std::move(result.text);
}

bool FrameClient::WaitForClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!closed_) {
        // Tested before the wait for bytes left from earlier reads, and after it for bytes that
        // just came; either means the server sent something more.
        if (!pending_.empty() || !Receive(deadline) || !pending_.empty()) {
            return false;
        }
    }
    return pending_.empty();
}

bool FrameClient::Receive(std::chrono::steady_clock::time_point deadline) {
    while (true) {
        // Worked out anew after each interruption. The cast cuts off fractions, so 0.9 ms left
        // becomes 0 and counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd descriptor{descriptor_, POLLIN, 0};
        const int ready = ::poll(&descriptor, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            ThrowLast("poll");
        }
        if (ready == 0) {
            return false;
        }
        char buffer[65536];
        const ssize_t received = ::recv(descriptor_, buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A reset ends the stream just as an orderly close does, so callers see Closed and no
            // exception.
            if (errno == ECONNRESET) {
                closed_ = true;
                return true;
            }
            ThrowLast("recv");
        }
        if (received == 0) {
            closed_ = true;
        } else {
            pending_.append(buffer, static_cast<std::size_t>(received));
        }
        return true;
    }
}

void FrameClient::ShutdownWrite() {
    if (::shutdown(descriptor_, SHUT_WR) != 0) {
        ThrowLast("shutdown");
    }
}

void FrameClient::Reset() {
    if (descriptor_ < 0) {
        return;
    }
    // Takes effect at the close, so it must be set first; unsent data is then discarded.
    const linger immediate{1, 0};
    ::setsockopt(descriptor_, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    Close();
}

// May be called repeatedly. Buffered frames stay readable; after them a read times out, since poll
// ignores a negative descriptor.
void FrameClient::Close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

}  // namespace Lumiq::Testing
