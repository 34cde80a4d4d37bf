/*
 * Wraps one non-blocking listening socket and turns accepting into a wait that a token can end.
 * Start has to succeed before LocalPort or AcceptAsync is used, since both work on the descriptor
 * it opens. AcceptAsync alternates between trying an accept and sleeping in the waiter, and passes
 * each new descriptor to a SocketConnection.
 */
#include "server/SocketServer/TcpListener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "server/SocketServer/SocketException.hpp"

namespace Lumiqhost::SocketServer {

using Lumiq::Coord::CancellationToken;

namespace {

std::string EndPointText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace

TcpListener::TcpListener(std::uint16_t port) : port_(port) {}

TcpListener::~TcpListener() {
    Stop();
}

void TcpListener::Start(int backlog) {
    Stop();
    const std::string where = "127.0.0.1:" + std::to_string(port_);
    // Non-blocking, so an accept with no client pending returns EAGAIN instead of blocking where
    // the token cannot reach it. If a later step throws, the descriptor stays in the member until
    // the next Start or the destructor closes it.
    descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0) {
        throw SocketException(errno, "socket");
    }
    const int on = 1;
    // Has to come before bind to take effect; it lets a restarted server bind while old
    // connections linger in TIME_WAIT.
    if (::setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0) {
        throw SocketException(errno, "setsockopt SO_REUSEADDR");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        throw SocketException(errno, "bind " + where);
    }
    if (::listen(descriptor_, backlog) < 0) {
        throw SocketException(errno, "listen " + where);
    }
}

std::uint16_t TcpListener::LocalPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
        throw SocketException(errno, "getsockname");
    }
    return ntohs(address.sin_port);
}

std::shared_ptr<SocketConnection> TcpListener::AcceptAsync(const CancellationToken& token) {
    while (true) {
        // Checked on each round, so a cancelled token wins even when clients are pending.
        token.ThrowIfCancellationRequested();
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int accepted =
            ::accept4(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (accepted >= 0) {
            return std::make_shared<SocketConnection>(accepted, EndPointText(peer));
        }
        // A wake-up is no guarantee: the client may be gone before the accept, which then reports
        // EAGAIN and leads to another wait. Other errors, EINTR included, are left to the caller
        // to judge.
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            throw SocketException(errno, "accept");
        }
        waiter_.WaitReady(descriptor_, POLLIN, token);
    }
}

void TcpListener::Stop() noexcept {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        // Makes a repeated Stop harmless; otherwise it could close a number the system has since
        // reused.
        descriptor_ = -1;
    }
}

}  // namespace Lumiqhost::SocketServer
