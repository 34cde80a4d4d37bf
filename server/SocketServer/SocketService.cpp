/*
 * Accepts clients on the worker's thread and serves the admitted one on a detached thread, with a
 * Completion as the link between the two. StartUp opens the listener that ExecuteAsync hands to
 * AcceptLoopAsync; for a client that wins the slot, StartConnection moves slot and socket to a new
 * thread, where HandleClientAsync builds the handler and ReceiveLoopAsync feeds it framed
 * messages. The slot travels with the connection, so another client gets in only after the
 * previous one has been cleaned up. Failures that concern the server as a whole end in
 * StopOnFailure.
 */
#include "server/SocketServer/SocketService.hpp"

#include <cerrno>
#include <climits>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/log/ExceptionText.hpp"
#include "server/ProcessFailureMark.hpp"
#include "server/SocketServer/MessageFramer.hpp"
#include "server/SocketServer/SocketException.hpp"
#include "server/SocketServer/TcpListener.hpp"

namespace Lumiqhost::SocketServer {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::Completion;
using Lumiq::Coord::FifoLock;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::ExceptionText;

namespace {

constexpr const char* kConnectionThreadName = "SocketConnection";

// Accept errors that say nothing about the listener itself: a client that went away before the
// accept, a signal, or a momentary shortage of descriptors or memory.
bool IsTransientAcceptError(int errorCode) {
    switch (errorCode) {
        case ECONNABORTED:
        case EINTR:
        case EPROTO:
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return true;
        // Other codes, such as EBADF, would come back on each retry; the accept loop rethrows
        // them, which ends in StopOnFailure.
        default:
            return false;
    }
}

void WaitIgnoringOutcome(const Completion<void>& completion) {
    try {
        // Waits without the stopping token, because at shutdown that token is already cancelled
        // and the wait has to last until the connection has really ended.
        completion.Wait(CancellationToken::None());
    } catch (...) {
        // How the connection ended was logged by the connection itself; only its end matters here.
    }
}

}  // namespace

SocketService::SocketService(HandlerFactory handlerFactory,
                             std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
                             const Lumiqhost::Configuration::ILumiqServerConfiguration& configuration,
                             const Lumiq::Log::LoggerFactory& loggerFactory,
                             Lumiq::Coord::ThreadStarter connectionThreadStarter)
    : Lumiq::Host::BackgroundWorker("SocketService"),
      handlerFactory_(std::move(handlerFactory)),
      connectionThreadStarter_(std::move(connectionThreadStarter)),
      applicationLifetime_(std::move(applicationLifetime)),
      port_(configuration.Port()),
      logger_(loggerFactory.CreateLogger(kSourceContext)) {}

void SocketService::StartUp() {
    logger_.Information("Starting socket server at port {Port}", port_);
    try {
        listener_.emplace(port_);
        listener_->Start(INT_MAX);
        // Published only after Start, since with Port 0 the real number exists only once the
        // socket is bound.
        listening_.TrySetResult(listener_->LocalPort());
    } catch (...) {
        // The empty listener_ is what tells ExecuteAsync to return at once.
        listener_.reset();
        StopOnFailure(std::current_exception());
    }
}

void SocketService::ExecuteAsync(const CancellationToken& stoppingToken) {
    if (!listener_) {
        return;  // listening failed, and the start-up said so
    }
    Completion<void> lastConnection;
    // Starts out completed, so the waits at the end fall through when no client was ever admitted.
    lastConnection.TrySetResult();
    try {
        // lastConnection is passed by reference so that the latest connection is still known here
        // when the loop leaves by an exception, as it does when a stop interrupts the accept.
        AcceptLoopAsync(*listener_, stoppingToken, lastConnection);
    } catch (const OperationCanceledException&) {
        logger_.Debug("Socket server stopped by cancellation request.");
    } catch (...) {
        StopOnFailure(std::current_exception());
    }
    // Still open mainly when the accept itself threw; the loop's regular exit has already waited.
    if (!lastConnection.IsCompleted()) {
        logger_.Trace(
            "Waiting for the last handle operation to complete before stopping service. Potential error will "
            "be "
            "ignored.");
        WaitIgnoringOutcome(lastConnection);
    }
    listener_.reset();
}

void SocketService::StopOnFailure(const std::exception_ptr& failure) {
    try {
        // Rethrown only to choose the log text by exception type.
        std::rethrow_exception(failure);
    } catch (const SocketException&) {
        logger_.Error(failure, "SocketException occurred while starting the socket server. {Exception}",
                      ExceptionText::Describe(failure));
    } catch (...) {
        logger_.Error(failure,
                      "An error occurred while on the socket server. Stopping application. {Exception}",
                      ExceptionText::Describe(failure));
    }
    // Releases whoever waits on Listening() when start-up failed; for a later accept failure the
    // port has already been published by StartUp.
    listening_.TrySetException(failure);
    // Set before the stop is requested, so the mark is already in place when the shutdown begins.
    ProcessFailureMark::Set();
    applicationLifetime_->StopApplication();
}

void SocketService::AcceptLoopAsync(TcpListener& listener, const CancellationToken& stoppingToken,
                                    Completion<void>& lastConnection) {
    while (!stoppingToken.IsCancellationRequested()) {
        logger_.Trace("Waiting for a connection...");
        std::shared_ptr<SocketConnection> client;
        try {
            client = listener.AcceptAsync(stoppingToken);
        } catch (const SocketException& failure) {
            if (!IsTransientAcceptError(failure.ErrorCode())) {
                throw;
            }
            logger_.Warning("Accepting a connection failed; retrying in {DelayMs} ms. {Exception}",
                            static_cast<std::int64_t>(kAcceptRetryDelay.count()),
                            std::string(failure.what()));
            // Without the pause a lasting shortage would spin: under EMFILE the pending client
            // stays in the queue and the next accept fails at once. Waiting on the token instead
            // of sleeping keeps the loop responsive to a stop.
            stoppingToken.WaitFor(kAcceptRetryDelay);
            continue;
        }
        logger_.Trace("Connection accepted from {RemoteEndPoint}", client->RemoteEndPoint());
        // Tried after the accept, so a surplus client is taken off the backlog and closed instead
        // of being left hanging there.
        FifoLock::Releaser clientKey = clientLock_.TryAcquire();
        if (clientKey) {
            logger_.Trace("Establishing new client connection handler");
            try {
                // Overwriting the previous completion loses no running connection: the slot could
                // be won only because that connection had already closed its socket and released
                // the key. If the call throws, lastConnection keeps its old value. Only
                // std::system_error is retried here; other exceptions leave the loop and stop the
                // server.
                lastConnection = StartConnection(std::move(clientKey), std::move(client), stoppingToken);
            } catch (const std::system_error& failure) {
                logger_.Warning(
                    "Starting the thread of an accepted connection failed; the client was closed. Accepting "
                    "again in {DelayMs} ms. {Exception}",
                    static_cast<std::int64_t>(kAcceptRetryDelay.count()), ExceptionText::Describe(failure));
                stoppingToken.WaitFor(kAcceptRetryDelay);
            }
        } else {
            logger_.Trace("More clients is connected - immediate disconnecting connection");
            client->Close();
        }
    }
    // Reached when the stop is seen at the loop's head rather than inside the accept. The throw
    // after the wait makes both ways out look the same to ExecuteAsync.
    WaitIgnoringOutcome(lastConnection);
    stoppingToken.ThrowIfCancellationRequested();
}

Completion<void> SocketService::StartConnection(FifoLock::Releaser clientKey,
                                                std::shared_ptr<SocketConnection> connection,
                                                const CancellationToken& stoppingToken) {
    // Shared with the thread's body, so that a start that fails can still close the client and free
    // the slot here.
    struct Admitted {
        FifoLock::Releaser key;
        std::shared_ptr<SocketConnection> connection;

        // Closes the client and frees its slot.
        void Close() {
            // The socket is closed before the key is released, so the next client cannot be
            // admitted while this one is still open.
            connection->Close();
            connection.reset();
            key.Release();
        }
    };
    auto admitted = std::make_shared<Admitted>(Admitted{std::move(clientKey), std::move(connection)});
    // Copies share one state: the thread completes its copy, and the accept loop waits on the one
    // returned.
    Completion<void> done;
    // Keeps the service alive for as long as the detached thread runs, which requires the service
    // to be owned by a shared_ptr.
    std::shared_ptr<SocketService> self = std::static_pointer_cast<SocketService>(shared_from_this());
    try {
        Lumiq::Coord::StartDetachedThread(
            connectionThreadStarter_, [self, admitted, stoppingToken, done]() mutable {
                Lumiq::Coord::ThreadRegistry::SetCurrentThreadName(kConnectionThreadName);
                std::exception_ptr failure;
                try {
                    self->HandleClientAsync(admitted->connection, stoppingToken);
                    self->logger_.Trace("Finished handling client connection");
                } catch (...) {
                    // Catches what HandleClientAsync throws outside its own try block, for example
                    // from the handler factory. It is held back until the client is closed, and
                    // must not leave the thread's body, where an uncaught exception would end the
                    // process.
                    failure = std::current_exception();
                }
                admitted->Close();
                // Signalled last, so whoever waits for the connection finds the client slot free again.
                if (failure) {
                    done.TrySetException(failure);
                } else {
                    done.TrySetResult();
                }
            });
    } catch (...) {
        admitted->Close();
        throw;
    }
    return done;
}

void SocketService::HandleClientAsync(const std::shared_ptr<SocketConnection>& connection,
                                      const CancellationToken& stoppingToken) {
    // Covers a stop that came between the accept and the start of this thread. No handler exists
    // yet, so closing the client in the thread's body is all the cleanup needed.
    stoppingToken.ThrowIfCancellationRequested();
    connection->SetNoDelay();
    // Linked to both tokens, so a read or a handler call ends on a server stop as well as when the
    // connection is closed from elsewhere.
    CancellationTokenSource connectionSource =
        CancellationTokenSource::CreateLinkedTokenSource(stoppingToken, connection->ClosedToken());
    const CancellationToken connectionToken = connectionSource.Token();
    const std::shared_ptr<ISocketMessageReceivedHandler> handler =
        handlerFactory_(connection, connectionToken);
    try {
        ReceiveLoopAsync(*connection, *handler, stoppingToken, connectionToken);
    } catch (const OperationCanceledException&) {
        // A cancellation exception while the connection's token is not cancelled came from some
        // other source, so it is logged as an error.
        if (connectionToken.IsCancellationRequested()) {
            logger_.Trace("Handling of tcp socket client was cancelled.");
        } else {
            logger_.Error("An error occurred while handling the client: {Exception}",
                          ExceptionText::Describe(std::current_exception()));
        }
    } catch (...) {
        logger_.Error("An error occurred while handling the client: {Exception}",
                      ExceptionText::Describe(std::current_exception()));
    }
    // Runs after each outcome above, since the catches swallow the exception. Cancelling first
    // lets handler work that waits on the token finish before the disposal, and the socket stays
    // open until the handler is done with it. The thread's body calls Close again afterwards, so
    // Close has to tolerate a second call.
    connectionSource.Cancel();
    handler->DisposeAsync();
    connection->Close();
}

void SocketService::ReceiveLoopAsync(SocketConnection& connection, ISocketMessageReceivedHandler& handler,
                                     const CancellationToken& stoppingToken,
                                     const CancellationToken& connectionToken) {
    std::vector<char> buffer(connection.ReceiveBufferSize());
    MessageFramer framer(kMaxPendingBytes);
    while (!stoppingToken.IsCancellationRequested()) {
        const std::size_t received = connection.ReadAsync(buffer.data(), buffer.size(), connectionToken);
        // Zero bytes means the peer ended the stream; an unfinished message still in the framer is
        // dropped.
        if (received == 0) {
            logger_.Information("Client disconnected.");
            return;
        }
        framer.Append(buffer.data(), received);
        // One read may bring part of a message or several. After the reads "ab" and "c", 0x1E,
        // "d", the handler gets "abc" while "d" stays pending for the next read.
        for (std::string& message : framer.GetMessages()) {
            handler.ReceiveMessageAsync(std::move(message), connectionToken);
        }
        // Checked after the delivery, so messages that the framer returned from this read still
        // reach the handler before the connection ends.
        if (framer.Overflowed()) {
            logger_.Error("Message exceeds {Limit} bytes without a separator; closing connection.",
                          static_cast<std::int64_t>(kMaxPendingBytes));
            return;
        }
    }
}

}  // namespace Lumiqhost::SocketServer
