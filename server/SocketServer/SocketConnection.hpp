#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/CancellationTokenSource.hpp"
#include "server/SocketServer/Impl/SocketWaiter.hpp"

namespace Lumiqhost::SocketServer {

// One accepted TCP connection, shared (std::shared_ptr) by the connection's receive loop, its
// processing loop and the notification sink. Owns the socket descriptor; the descriptor is closed
// only when the last owner lets go, so a thread still waiting on it never meets a reused number.
//
// Threads: at most one reader and one writer at a time (the receive loop reads; every write holds
// the connection's write lock). Reads and writes wait with a token: a cancellation ends the wait at
// once (poll on the socket and on an eventfd that the token's callback wakes) and throws
// OperationCanceledException. A write cancelled after part of its bytes went out closes the
// connection, so the peer never sees a frame glued to half of another. Socket errors throw
// SocketException. Never raises SIGPIPE (MSG_NOSIGNAL).
//
// Close (any thread, any number of times) sets the closed flag, cancels ClosedToken and shuts both
// directions down, which wakes every wait on the socket; later reads see the end of the stream and
// later writes fail.
class SocketConnection {
  public:
    // Takes ownership of a connected socket (also when it throws) and makes it non-blocking.
    SocketConnection(int descriptor, std::string remoteEndPoint);
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;
    ~SocketConnection();

    // "127.0.0.1:54321": the peer's address and port as seen at the accept.
    const std::string& RemoteEndPoint() const noexcept { return remoteEndPoint_; }

    void SetNoDelay();
    // The socket's receive-buffer size in bytes.
    std::size_t ReceiveBufferSize() const;

    // Waits for data and reads at most `size` bytes; 0 when the peer has closed its side.
    std::size_t ReadAsync(char* buffer, std::size_t size, const Lumiq::Coord::CancellationToken& token);
    // Writes every byte, waiting for room as needed.
    void WriteAsync(std::string_view bytes, const Lumiq::Coord::CancellationToken& token);

    void Close() noexcept;
    bool IsClosed() const noexcept { return closed_.load(std::memory_order_acquire); }
    // Cancelled by Close.
    Lumiq::Coord::CancellationToken ClosedToken() const { return closedSource_.Token(); }

  private:
    const int descriptor_;
    const std::string remoteEndPoint_;
    // One per direction: at most one reader and one writer wait at a time.
    Impl::SocketWaiter readWaiter_;
    Impl::SocketWaiter writeWaiter_;
    std::atomic<bool> closed_{false};
    Lumiq::Coord::CancellationTokenSource closedSource_;
};

}  // namespace Lumiqhost::SocketServer
