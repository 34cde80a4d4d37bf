#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/Completion.hpp"
#include "base/coord/FifoLock.hpp"
#include "base/coord/ThreadStarter.hpp"
#include "base/host/BackgroundWorker.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "server/SocketServer/ISocketMessageReceivedHandler.hpp"
#include "server/SocketServer/SocketConnection.hpp"
#include "server/SocketServer/TcpListener.hpp"
#include "settings/Configuration/ILumiqServerConfiguration.hpp"

namespace Lumiqhost::SocketServer {

// The socket server: a hosted worker that listens on 127.0.0.1 at the configured Port, serves one
// client at a time and turns away any other at once (closed right after the accept, without data).
// For the admitted client a connection thread reads the stream, cuts it into messages at 0x1E and
// hands each to the connection's handler (made by the factory), which answers on the same stream.
//
// Threads: the start-up step, on the thread that starts the worker, logs the start line, binds and
// listens, so the host starts the next worker only once the port takes connections. The worker's
// body is the accept loop; each admitted connection gets a thread of its own
// (named "SocketConnection") and its handler a processing thread. Every wait takes the stopping
// token. At stop the body waits for the last connection to end (its handler disposed, its socket
// closed) before it closes the listener.
//
// Errors of one connection end only that connection; the server goes on accepting. A message longer
// than kMaxPendingBytes, complete or not, ends the connection with an Error line, whatever the
// sizes of the reads that brought it. A failed listen, or an accept error that is not transient,
// logs Error, marks the process as failed and asks the application to stop; transient accept errors
// are logged at Warning and retried after 100 ms. A connection whose thread cannot be started is
// treated the same way: that client is closed, a Warning logged, and accepting goes on after 100 ms.
// The body itself never throws.
class SocketService final : public Lumiq::Host::BackgroundWorker {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.SocketServer.SocketService";
    static constexpr std::size_t kMaxPendingBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

    // Makes the handler of one admitted connection from its socket and its connection token
    // (cancelled when the connection ends).
    using HandlerFactory = std::function<std::shared_ptr<ISocketMessageReceivedHandler>(
        std::shared_ptr<SocketConnection> connection, Lumiq::Coord::CancellationToken connectionToken)>;

    // `connectionThreadStarter` starts each connection's thread (empty: std::thread).
    SocketService(HandlerFactory handlerFactory,
                  std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                  const Lumiqhost::Configuration::ILumiqServerConfiguration& configuration,
                  const Lumiq::Log::LoggerFactory& loggerFactory,
                  Lumiq::Coord::ThreadStarter connectionThreadStarter = {});

    std::uint16_t Port() const noexcept { return port_; }
    // Completed with the bound port once listening (the way to learn it for Port 0), or with the
    // failure when listening failed.
    Lumiq::Coord::Completion<std::uint16_t> Listening() const { return listening_; }

  protected:
    void StartUp() override;
    void ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) override;

  private:
    // Logs the failure (a SocketException as the failed start), marks the process as failed and asks
    // the application to stop.
    void StopOnFailure(const std::exception_ptr& failure);
    void AcceptLoopAsync(TcpListener& listener, const Lumiq::Coord::CancellationToken& stoppingToken,
                         Lumiq::Coord::Completion<void>& lastConnection);
    // Throws std::system_error when the connection's thread cannot be started; the client is then
    // closed and the slot free again.
    Lumiq::Coord::Completion<void> StartConnection(Lumiq::Coord::FifoLock::Releaser clientKey,
                                                   std::shared_ptr<SocketConnection> connection,
                                                   const Lumiq::Coord::CancellationToken& stoppingToken);
    void HandleClientAsync(const std::shared_ptr<SocketConnection>& connection,
                           const Lumiq::Coord::CancellationToken& stoppingToken);
    void ReceiveLoopAsync(SocketConnection& connection, ISocketMessageReceivedHandler& handler,
                          const Lumiq::Coord::CancellationToken& stoppingToken,
                          const Lumiq::Coord::CancellationToken& connectionToken);

    const HandlerFactory handlerFactory_;
    const Lumiq::Coord::ThreadStarter connectionThreadStarter_;
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
    const std::uint16_t port_;
    const Lumiq::Log::Logger logger_;
    // The single-client lock: only ever tried, never waited for.
    Lumiq::Coord::FifoLock clientLock_;
    Lumiq::Coord::Completion<std::uint16_t> listening_;
    // Opened by the start-up step before the body's thread starts, then used by that thread alone;
    // empty when listening failed.
    std::optional<TcpListener> listener_;
};

}  // namespace Lumiqhost::SocketServer
