#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/Channel.hpp"
#include "base/coord/Completion.hpp"
#include "base/coord/FifoLock.hpp"
#include "base/coord/ThreadStarter.hpp"
#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "protocol/abstraction/IMessage.hpp"
#include "protocol/abstraction/response/ICommandResponse.hpp"
#include "server/Infrastructure/Command/ICommandDeserializer.hpp"
#include "server/Infrastructure/Command/ICommandExecutor.hpp"
#include "server/Infrastructure/Command/ICommandResultSerializer.hpp"
#include "server/SocketServer/INotificationConnection.hpp"
#include "server/SocketServer/ISocketMessageReceivedHandler.hpp"
#include "server/SocketServer/SocketConnection.hpp"
#include "server/SocketServer/SocketNotificationSink.hpp"
#include "settings/Configuration/ILumiqServerConfiguration.hpp"

namespace Lumiqhost::SocketServer {

// The per-connection half of the socket server. The receive loop hands it each framed message; it
// queues them (at most kQueueCapacity texts of at most kQueueByteCapacity bytes together; the receive
// loop then waits, so TCP pushes back on the client and nothing is dropped, and a client that never
// reads its answers pins no more than that) and one processing thread takes them in order: deserialize,
// remember the client's identity, run the command through the executor with the configured
// time-out, write the response (JSON + 0x1E) under the connection's write lock. Notifications
// from the notification sink go through the same writer, so frames never interleave.
//
// Answers: unusable input gets the 9961 error response; a command that times out or fails gets a
// 500 error response and the connection goes on. A response write that fails on the socket ends
// only this connection (Error line, socket closed, which cancels the connection token). Any other
// failure of the loop logs Error, marks the process as failed and asks the application to stop. A
// processing thread that cannot be started ends the connection instead: the handler leaves the
// notification sink, its processing counts as ended with that failure, and ReceiveMessageAsync
// throws what the start threw (std::system_error), which ends the receive loop.
//
// Must be owned by a std::shared_ptr (the sink and the processing thread hold it). Threads: the
// receive thread calls ReceiveMessageAsync and DisposeAsync; the processing thread runs commands;
// any thread may write through WriteMessageAsync and read ClientId. StartProcessing after
// DisposeAsync throws std::logic_error.
class SocketMessageReceivedHandler final : public ISocketMessageReceivedHandler,
                                           public INotificationConnection,
                                           public std::enable_shared_from_this<SocketMessageReceivedHandler> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.SocketServer.SocketMessageReceivedHandler";
    static constexpr std::size_t kQueueCapacity = 256;
    static constexpr std::size_t kQueueByteCapacity = 4 * 1024 * 1024;
    // How long the processing thread may keep looking for the next message before it sleeps. It
    // looks only while its last wait was shorter than this (a client that answers at once). Well
    // above a loopback round trip on a busy or virtual machine: a bound close to it would leave a
    // client just past it without the spin for good, since each wait then takes the wake-up too.
    static constexpr std::chrono::microseconds kSpinBeforeSleep{250};

    SocketMessageReceivedHandler(
        std::shared_ptr<SocketConnection> stream, Lumiq::Coord::CancellationToken connectionToken,
        std::shared_ptr<Infrastructure::Command::ICommandDeserializer> deserializer,
        std::shared_ptr<Infrastructure::Command::ICommandExecutor> executor,
        std::shared_ptr<Infrastructure::Command::ICommandResultSerializer> serializer,
        std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime,
        const Lumiqhost::Configuration::ILumiqServerConfiguration& configuration,
        std::shared_ptr<SocketNotificationSink> notificationSink,
        const Lumiq::Log::LoggerFactory& loggerFactory,
        Lumiq::Coord::ThreadStarter processingThreadStarter = {});

    void ReceiveMessageAsync(std::string message, const Lumiq::Coord::CancellationToken& token) override;
    // Registers with the notification sink and starts the processing thread; later calls do nothing.
    void StartProcessing();
    void DisposeAsync() override;

    std::optional<std::string> ClientId() const override;
    bool NotificationsEnabled() const noexcept override;
    void SetNotificationsEnabled(bool enabled) noexcept override;
    void WriteMessageAsync(const LumiqServerApi::Abstraction::IMessage& message,
                           const Lumiq::Coord::CancellationToken& token) override;

    // The bytes of the texts waiting for the processing thread, and how many threads wait on the
    // queue (the receive loop for room, the processing thread for a text). Any thread.
    std::size_t QueuedBytes() const { return queue_.Weight(); }
    std::size_t QueueWaiterCount() const { return queue_.WaiterCount(); }

  private:
    // A processing thread that could not be started: the connection leaves the sink and its
    // processing ends with the failure.
    void AbandonProcessing(std::exception_ptr failure);
    void ProcessingLoopAsync();
    std::string NextMessageAsync();
    // The next message if it arrives before `until`; nothing once that has passed.
    std::optional<std::string> SpinForMessageAsync(std::chrono::steady_clock::time_point until);
    // False when the loop must end: a response write failed on the socket.
    bool ProcessMessageAsync(const std::string& text);
    std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> RunCommandAsync(
        const LumiqServerApi::Abstraction::IMessage& request, const std::string& text);
    void CaptureClientId(const LumiqServerApi::Abstraction::IMessage& request);
    std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> ExecuteWithTimeoutAsync(
        const LumiqServerApi::Abstraction::IMessage& request);

    const std::shared_ptr<SocketConnection> stream_;
    const Lumiq::Coord::CancellationToken connectionToken_;
    const std::shared_ptr<Infrastructure::Command::ICommandDeserializer> deserializer_;
    const std::shared_ptr<Infrastructure::Command::ICommandExecutor> executor_;
    const std::shared_ptr<Infrastructure::Command::ICommandResultSerializer> serializer_;
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> applicationLifetime_;
    const std::shared_ptr<SocketNotificationSink> notificationSink_;
    const std::chrono::seconds commandTimeout_;
    const Lumiq::Log::Logger logger_;
    const Lumiq::Coord::ThreadStarter processingThreadStarter_;

    Lumiq::Coord::Channel<std::string> queue_{kQueueCapacity, kQueueByteCapacity,
                                              [](const std::string& text) { return text.size(); }};
    Lumiq::Coord::FifoLock writeLock_;
    std::int64_t notificationCounter_ = 0;  // guarded by writeLock_
    mutable std::mutex clientIdMutex_;
    std::optional<std::string> clientId_;  // guarded by clientIdMutex_; set once
    std::atomic<bool> notificationsEnabled_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> disposed_{false};
    Lumiq::Coord::Completion<void> processing_;  // completed when the processing loop has ended
    // Whether the last wait for a message was shorter than kSpinBeforeSleep; processing thread only.
    bool lastWaitWasShort_ = false;
};

}  // namespace Lumiqhost::SocketServer
