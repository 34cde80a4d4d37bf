/*
 * Runs one connection's commands one after another on a detached thread, fed through a bounded
 * queue. The first received message starts that thread; its loop then alternates NextMessageAsync
 * and ProcessMessageAsync, which runs the command and hands the response to WriteMessageAsync. A
 * time-out and the end of the connection both arrive as OperationCanceledException, and the state
 * of connectionToken_ tells them apart. The end of the loop is published through processing_, on
 * which DisposeAsync blocks.
 */
#include "server/SocketServer/SocketMessageReceivedHandler.hpp"

#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/log/ExceptionText.hpp"
#include "protocol/abstraction/notification/NotificationBase.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"
#include "server/Infrastructure/Command/MessageTypeNames.hpp"
#include "server/ProcessFailureMark.hpp"
#include "server/SocketServer/SocketException.hpp"

namespace Lumiqhost::SocketServer {

using Infrastructure::Command::MessageTypeNames;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::ExceptionText;
using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Abstraction::Notification::NotificationBase;
using LumiqServerApi::Abstraction::Response::ICommandResponse;
using LumiqServerApi::Response::ErrorMessageResponse;

namespace {

constexpr const char* kProcessingThreadName = "SocketMessageProcessing";
// Between two looks into the queue while the processing thread waits for a message a short while.
constexpr int kPausesPerLook = 16;
constexpr std::string_view kUnknownCommandMessage = "Received unknown command";

// The type behind an exception_ptr can be reached only by rethrowing it. The result goes into the
// error response for the client, so an exception not derived from std::exception gets a fixed
// text.
std::string ExceptionMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// Tells the processor that this thread is waiting in a loop: it gives the core's other thread the
// pipeline and spends less power; no system call, the thread keeps its processor.
void PauseProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

// Registers nothing and starts no thread: shared_from_this works only once a shared_ptr owns the
// object, so both wait for StartProcessing. The time-out is read here once and holds for the whole
// connection.
SocketMessageReceivedHandler::SocketMessageReceivedHandler(
    std::shared_ptr<SocketConnection> stream, CancellationToken connectionToken,
    std::shared_ptr<Infrastructure::Command::ICommandDeserializer> deserializer,
    std::shared_ptr<Infrastructure::Command::ICommandExecutor> executor,
    std::shared_ptr<Infrastructure::Command::ICommandResultSerializer> serializer,
    std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
    const Lumiqhost::Configuration::ILumiqServerConfiguration& configuration,
    std::shared_ptr<SocketNotificationSink> notificationSink, const Lumiq::Log::LoggerFactory& loggerFactory,
    Lumiq::Coord::ThreadStarter processingThreadStarter)
    : stream_(std::move(stream)),
      connectionToken_(std::move(connectionToken)),
      deserializer_(std::move(deserializer)),
      executor_(std::move(executor)),
      serializer_(std::move(serializer)),
      applicationLifetime_(std::move(applicationLifetime)),
      notificationSink_(std::move(notificationSink)),
      commandTimeout_(configuration.CommandTimeoutSeconds()),
      logger_(loggerFactory.CreateLogger(kSourceContext)),
      processingThreadStarter_(std::move(processingThreadStarter)) {}

void SocketMessageReceivedHandler::ReceiveMessageAsync(std::string message, const CancellationToken& token) {
    // A cheap look that spares later messages the call; StartProcessing decides for itself who
    // starts. If the start throws, the message is not queued.
    if (!started_.load(std::memory_order_acquire)) {
        StartProcessing();
    }
    queue_.Write(std::move(message), token);
}

void SocketMessageReceivedHandler::StartProcessing() {
    if (disposed_.load(std::memory_order_acquire)) {
        throw std::logic_error(
            "Cannot access a disposed object. Object name: 'SocketMessageReceivedHandler'.");
    }
    // Of several callers at once, one sees false here and goes on to register and start the
    // thread.
    if (started_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    // The thread is detached, so its copy of self is what keeps the handler alive until the loop
    // has returned.
    std::shared_ptr<SocketMessageReceivedHandler> self = shared_from_this();
    notificationSink_->Register(self);
    try {
        Lumiq::Coord::StartDetachedThread(processingThreadStarter_, [self] {
            Lumiq::Coord::ThreadRegistry::SetCurrentThreadName(kProcessingThreadName);
            self->ProcessingLoopAsync();
        });
    } catch (...) {
        // started_ stays true after a failed start, so DisposeAsync will still wait on
        // processing_. Completing it here keeps that wait from lasting forever.
        AbandonProcessing(std::current_exception());
        throw;
    }
}

void SocketMessageReceivedHandler::AbandonProcessing(std::exception_ptr failure) {
    notificationSink_->Unregister(*this);
    processing_.TrySetException(std::move(failure));
}

// Does not cancel the connection token itself. The loop ends on that token, on a failed response
// write or on another failure, so the caller must see to it that one of these happens, or the wait
// goes on. Calling this from the processing thread would make it wait for itself.
void SocketMessageReceivedHandler::DisposeAsync() {
    // Set before anything else, so that a StartProcessing that begins later throws instead of
    // registering again.
    disposed_.store(true, std::memory_order_release);
    notificationSink_->Unregister(*this);
    if (started_.load(std::memory_order_acquire)) {
        try {
            processing_.Wait(CancellationToken::None());
        } catch (...) {
            // The loop logged how it ended; disposal only waits for the end.
        }
    }
}

std::optional<std::string> SocketMessageReceivedHandler::ClientId() const {
    // Returns a copy made under the lock, because the processing thread may be storing the
    // identity while another thread asks for it.
    std::lock_guard lock(clientIdMutex_);
    return clientId_;
}

bool SocketMessageReceivedHandler::NotificationsEnabled() const noexcept {
    return notificationsEnabled_.load(std::memory_order_acquire);
}

void SocketMessageReceivedHandler::SetNotificationsEnabled(bool enabled) noexcept {
    notificationsEnabled_.store(enabled, std::memory_order_release);
}

void SocketMessageReceivedHandler::ProcessingLoopAsync() {
    std::exception_ptr failure;
    try {
        while (!connectionToken_.IsCancellationRequested()) {
            const std::string text = NextMessageAsync();
            if (!ProcessMessageAsync(text)) {
                break;
            }
        }
        // Also reached when a response could not be written to the socket: that counts as a normal
        // end of the loop.
        processing_.TrySetResult();
        return;
    } catch (const OperationCanceledException&) {
        // A cancellation is an orderly end only if the connection's own token asked for it; one
        // from elsewhere is treated as a failure like any other exception.
        if (connectionToken_.IsCancellationRequested()) {
            logger_.Trace("Message processing loop was cancelled.");
            processing_.TrySetCanceled(connectionToken_);
            return;
        }
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    logger_.Error(failure, "An error occurred while running message processing loop.");
    // Completed before the stop is requested, so a DisposeAsync waiting for this loop does not
    // depend on what StopApplication does. The failure mark is likewise in place before the stop
    // begins.
    processing_.TrySetException(failure);
    ProcessFailureMark::Set();
    applicationLifetime_->StopApplication();
}

std::string SocketMessageReceivedHandler::NextMessageAsync() {
    // A text that is already queued involves no wait, so lastWaitWasShort_ keeps its value.
    if (std::optional<std::string> text = queue_.TryRead()) {
        return std::move(*text);
    }
    // A client that waits for each reply sends its next request about one loopback round trip
    // after the reply. While requests come that soon, looking for the next one a short while
    // spares the thread's wake-up, which costs more than the whole command pipeline. Once a wait
    // has been longer, the thread sleeps at once: a quiet or slow client costs no processor time.
    const auto waitStarted = std::chrono::steady_clock::now();
    if (lastWaitWasShort_) {
        if (std::optional<std::string> text = SpinForMessageAsync(waitStarted + kSpinBeforeSleep)) {
            return std::move(*text);
        }
    }
    std::string text = queue_.Read(connectionToken_);
    // The time counts from before the spin. A text that comes after 100 microseconds of sleep sets
    // the flag, and the next wait spins. If that spin finds nothing in its 250 microseconds, the
    // flag turns false and the following wait sleeps at once. A spin that succeeds returns earlier
    // and leaves the flag true.
    lastWaitWasShort_ = std::chrono::steady_clock::now() - waitStarted < kSpinBeforeSleep;
    return text;
}

std::optional<std::string> SocketMessageReceivedHandler::SpinForMessageAsync(
    std::chrono::steady_clock::time_point until) {
    // Looks at least once, even if `until` has already passed, and reads the clock only once per
    // round of pauses.
    do {
        for (int i = 0; i < kPausesPerLook; ++i) {
            PauseProcessor();
        }
        if (std::optional<std::string> text = queue_.TryRead()) {
            return text;
        }
        // TryRead takes no token, so a closed connection has to be noticed here.
        connectionToken_.ThrowIfCancellationRequested();
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

bool SocketMessageReceivedHandler::ProcessMessageAsync(const std::string& text) {
    std::shared_ptr<const IMessage> request;
    bool deserialized = false;
    try {
        // A deserializer that reports success but leaves no request counts as a failure, since the
        // request is dereferenced below.
        deserialized = deserializer_->TryDeserialize(text, request) && request != nullptr;
    } catch (...) {
        // The flag is still false after an exception, so this input also takes the unknown-command
        // path and the client gets an answer.
        logger_.Error(std::current_exception(), "An error occurred while deserializing message {Message}",
                      text);
    }

    std::shared_ptr<const ICommandResponse> response;
    if (deserialized) {
        response = RunCommandAsync(*request, text);
    } else {
        logger_.Warning("Received unknown command: {Message}", text);
        response = deserializer_->DeserializeAsErrorResponse(text, kUnknownCommandMessage);
    }

    try {
        // Uses the connection's token and not the command's, so the answer to a command that timed
        // out can still be sent.
        WriteMessageAsync(*response, connectionToken_);
    } catch (const OperationCanceledException&) {
        // A cancelled write goes up to the loop, which decides whether it was the connection's
        // end; it must not be logged here as a write error.
        throw;
    } catch (const SocketException&) {
        logger_.Error(std::current_exception(),
                      "Error while writing response to stream for command {CommandType}",
                      MessageTypeNames::ShortName(*response));
        stream_->Close();  // ends this connection only: the receive loop sees its token cancelled
        return false;
    } catch (...) {
        logger_.Error(std::current_exception(),
                      "Error while writing response to stream for command {CommandType}",
                      MessageTypeNames::ShortName(*response));
        throw;
    }
    return true;
}

std::shared_ptr<const ICommandResponse> SocketMessageReceivedHandler::RunCommandAsync(
    const IMessage& request, const std::string& text) {
    // Done before the command runs, so that notifications sent while it is running already carry
    // the client's identity.
    CaptureClientId(request);
    const std::string commandType = MessageTypeNames::ShortName(request);
    logger_.Debug("Processing command {CommandType}", commandType);
    logger_.Trace("Message content: {Message}", text);
    const auto started = std::chrono::steady_clock::now();
    try {
        return ExecuteWithTimeoutAsync(request);
    } catch (const OperationCanceledException&) {
        // The command's token is linked to the connection's, so either may have ended it. If the
        // connection is ending there is nobody to answer and the loop must stop; otherwise the
        // cancellation is answered as a time-out.
        if (connectionToken_.IsCancellationRequested()) {
            throw;
        }
        // The measured time, not the configured limit: with a limit of 30 seconds, a command that
        // reacts 200 ms late is reported with 30200.
        const std::int64_t elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        logger_.Error(
            "Command {CommandType} timed out after {ElapsedMs}ms and was abandoned. The EDSDK operation may "
            "still be "
            "in flight.",
            commandType, elapsedMs);
        return std::make_shared<ErrorMessageResponse>(ErrorMessageResponse::TimedOut(request, elapsedMs));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The log gets the full description, while the client gets only the exception's message.
        logger_.Error("Error while processing(executing) command {CommandType}: {Exception}", commandType,
                      ExceptionText::Describe(failure));
        return std::make_shared<ErrorMessageResponse>(
            ErrorMessageResponse::CommandFailed(request, ExceptionMessage(failure)));
    }
}

void SocketMessageReceivedHandler::CaptureClientId(const IMessage& request) {
    const std::optional<std::string>& clientId = request.ClientId();
    // An empty identity counts as none, so it can neither claim the connection nor cause the
    // warning below.
    if (!clientId || clientId->empty()) {
        return;
    }
    // Filled only if an identity was stored earlier, which lets the logging happen after the lock
    // is released. A first request from "a" stores it and logs Debug; a later "b" finds "a", logs
    // the warning and changes nothing; another "a" logs nothing.
    std::optional<std::string> known;
    {
        std::lock_guard lock(clientIdMutex_);
        if (!clientId_) {
            clientId_ = *clientId;
        } else {
            known = clientId_;
        }
    }
    if (!known) {
        logger_.Debug("Connection identified as client {ClientId}.", *clientId);
    } else if (*known != *clientId) {
        logger_.Warning(
            "Received a request from client {ClientId} on a connection already identified as "
            "{KnownClientId}. "
            "Keeping the first.",
            *clientId, *known);
    }
}

std::shared_ptr<const ICommandResponse> SocketMessageReceivedHandler::ExecuteWithTimeoutAsync(
    const IMessage& request) {
    // Zero or a negative value switches the time-out off; the command then ends early only through
    // the connection's token.
    if (commandTimeout_.count() <= 0) {
        return executor_->ExecuteAsync(request, connectionToken_);
    }
    // ExecuteAsync returns the response itself, so this local source outlives the call that uses
    // its token. Cancelling is only a request: the executor has to react to the token for the
    // time-out to take effect.
    CancellationTokenSource timeout = CancellationTokenSource::CreateLinkedTokenSource(connectionToken_);
    timeout.CancelAfter(commandTimeout_);
    return executor_->ExecuteAsync(request, timeout.Token());
}

void SocketMessageReceivedHandler::WriteMessageAsync(const IMessage& message,
                                                     const CancellationToken& token) {
    const auto* notification = dynamic_cast<const NotificationBase*>(&message);
    // Checked before the lock is taken, so a refused message neither waits its turn nor uses up a
    // sequence number.
    if (notification == nullptr && dynamic_cast<const ICommandResponse*>(&message) == nullptr) {
        throw std::invalid_argument("Refusing to write '" + MessageTypeNames::ShortName(message) +
                                    "' to the client: only command responses and notifications may be sent.");
    }
    // Held from numbering to the end of the socket write. If the number were taken outside,
    // notification 2 could reach the client before notification 1.
    Lumiq::Coord::FifoLock::Releaser writing = writeLock_.Acquire(token);
    std::string buffer;
    if (notification != nullptr) {
        // The first notification gets 1. A number is spent even when serializing or writing then
        // fails, so the client may see a gap.
        const std::int64_t sequence = ++notificationCounter_;
        // The message is const, so the identity and number go onto the notification returned here.
        // The identity is empty until a request has named the client.
        const std::shared_ptr<const NotificationBase> stamped =
            notification->WithTransportIdentity(ClientId().value_or(std::string()), sequence);
        serializer_->SerializeAsync(buffer, *stamped, token);
    } else {
        serializer_->SerializeAsync(buffer, message, token);
    }
    // The frame is complete in memory before any byte is sent, so a serializer that throws leaves
    // the stream untouched. With the separator in the same write, a frame broken off before it
    // counts as partly sent and closes the connection.
    buffer.push_back('\x1E');
    stream_->WriteAsync(buffer, token);
}

}  // namespace Lumiqhost::SocketServer
