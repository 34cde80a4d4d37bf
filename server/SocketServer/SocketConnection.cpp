/*
 * Moves bytes over a non-blocking socket and turns failed calls into SocketException. A read waits
 * for readiness and then receives; a write sends first and waits only when the socket has no room.
 * Both go round again after an interruption or a would-block result.
 */
#include "server/SocketServer/SocketConnection.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/coord/OperationCanceledException.hpp"
#include "server/SocketServer/SocketException.hpp"

namespace Lumiqhost::SocketServer {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::OperationCanceledException;

// The try block also covers the members, so a waiter that cannot be created still gets the
// descriptor closed; the destructor does not run for a half-built object. The handler uses the
// parameter because the members are gone by then, and the exception is rethrown at its end.
SocketConnection::SocketConnection(int descriptor, std::string remoteEndPoint) try
    : descriptor_(descriptor), remoteEndPoint_(std::move(remoteEndPoint)) {
    const int flags = ::fcntl(descriptor_, F_GETFL, 0);
    if (flags < 0 || ::fcntl(descriptor_, F_SETFL, flags | O_NONBLOCK) < 0) {
        throw SocketException(errno, "fcntl O_NONBLOCK");
    }
} catch (...) {
    ::close(descriptor);
}

SocketConnection::~SocketConnection() {
    ::close(descriptor_);
}

void SocketConnection::SetNoDelay() {
    const int on = 1;
    if (::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) < 0) {
        throw SocketException(errno, "setsockopt TCP_NODELAY");
    }
}

std::size_t SocketConnection::ReceiveBufferSize() const {
    int size = 0;
    socklen_t length = sizeof size;
    if (::getsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &size, &length) < 0) {
        throw SocketException(errno, "getsockopt SO_RCVBUF");
    }
    return size > 0 ? static_cast<std::size_t>(size) : 8192;
}

std::size_t SocketConnection::ReadAsync(char* buffer, std::size_t size, const CancellationToken& token) {
    while (true) {
        // Waiting first spares a receive call that would only report that nothing is there yet.
        readWaiter_.WaitReady(descriptor_, POLLIN, token);
        // Readiness is only a hint: recv may still find nothing, and EAGAIN then leads back to the
        // wait.
        const ssize_t received = ::recv(descriptor_, buffer, size, MSG_DONTWAIT);
        if (received >= 0) {
            return static_cast<std::size_t>(received);
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            throw SocketException(errno, "recv");
        }
    }
}

void SocketConnection::WriteAsync(std::string_view bytes, const CancellationToken& token) {
    std::size_t sent = 0;
    try {
        while (sent < bytes.size()) {
            // Checked in each round, so a cancellation also ends a write whose socket keeps taking
            // bytes.
            token.ThrowIfCancellationRequested();
            const ssize_t written =
                ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written >= 0) {
                // A send may take only part: of 10 bytes with 6 taken, the next round sends 4 from
                // offset 6.
                sent += static_cast<std::size_t>(written);
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                throw SocketException(errno, "send");
            }
            writeWaiter_.WaitReady(descriptor_, POLLOUT, token);
        }
    } catch (...) {
        // With nothing sent the stream is still at a frame boundary, so the connection stays open
        // for later writes.
        if (sent > 0) {
            Close();  // half a frame is on the wire: nothing written after it could be read right
        }
        throw;
    }
}

void SocketConnection::Close() noexcept {
    // The exchange lets one caller through, and the flag is set before the cancel, so callbacks on
    // the token already see IsClosed as true.
    if (closed_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    try {
        closedSource_.Cancel();
    } catch (...) {
        // The callbacks on the closed token only wake waits; none of them throws. The shutdown
        // below must happen whatever they do.
    }
    ::shutdown(descriptor_, SHUT_RDWR);
}

}  // namespace Lumiqhost::SocketServer
