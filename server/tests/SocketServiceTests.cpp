// The socket server's own policies over loopback: one client at a time, the pending-data cap, a
// port that is taken, a connection whose thread cannot start. The connection's handler here writes every
// message it is handed straight back as a frame, so what the client reads is exactly what the framing
// delivered.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "server/ProcessFailureMark.hpp"
#include "server/SocketServer/ISocketMessageReceivedHandler.hpp"
#include "server/SocketServer/SocketConnection.hpp"
#include "server/tests/SocketServerHarness.hpp"
#include "testing/FailingThreadStarter.hpp"

namespace Lumiqhost::SocketServer {
namespace {

using Lumiq::Testing::FrameClient;

class EchoBackHandler final : public ISocketMessageReceivedHandler {
  public:
    explicit EchoBackHandler(std::shared_ptr<SocketConnection> connection)
        : connection_(std::move(connection)) {}

    void ReceiveMessageAsync(std::string message, const Lumiq::Coord::CancellationToken& token) override {
        message.push_back('\x1E');
        connection_->WriteAsync(message, token);
    }
    void DisposeAsync() override {}

  private:
    std::shared_ptr<SocketConnection> connection_;
};

SocketService::HandlerFactory EchoBackFactory() {
    return [](std::shared_ptr<SocketConnection> connection, const Lumiq::Coord::CancellationToken&) {
        return std::make_shared<EchoBackHandler>(std::move(connection));
    };
}

class SocketServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { harness_.Start(EchoBackFactory()); }

    SocketServerHarness harness_;
};

TEST_F(SocketServiceTest, SecondClientIsClosedAtOnceWhileTheFirstGoesOn) {
    FrameClient first = harness_.ConnectAdmitted("one");

    FrameClient second = harness_.Connect();
    EXPECT_TRUE(second.WaitForClose());
    EXPECT_TRUE(harness_.WaitForLogLine("More clients is connected - immediate disconnecting connection"));

    first.SendFrame("two");
    EXPECT_EQ(first.ReadFrameText(), "two");
    first.Close();

    FrameClient next = harness_.ConnectAdmitted("three");
    next.SendFrame("four");
    EXPECT_EQ(next.ReadFrameText(), "four");
}

TEST_F(SocketServiceTest, FrameJustUnderTheCapIsDelivered) {
    FrameClient client = harness_.ConnectAdmitted("probe");
    const std::string large(SocketService::kMaxPendingBytes - 1, 'x');
    client.SendFrame(large);
    EXPECT_EQ(client.ReadFrameText(std::chrono::seconds(20)), large);
}

TEST_F(SocketServiceTest, DataPastTheCapWithoutSeparatorClosesOnlyThatConnection) {
    FrameClient client = harness_.ConnectAdmitted("probe");
    client.Send(std::string(SocketService::kMaxPendingBytes + 1, 'x'));

    EXPECT_TRUE(client.WaitForClose(std::chrono::seconds(20)));
    EXPECT_TRUE(
        harness_.WaitForLogLine("Message exceeds 1048576 bytes without a separator; closing connection."));
    EXPECT_FALSE(harness_.Lifetime()->StopRequested().IsCancellationRequested());

    FrameClient next = harness_.ConnectAdmitted("next");
    next.SendFrame("served");
    EXPECT_EQ(next.ReadFrameText(), "served");
}

// A frame that is complete in the first read but longer than the cap is refused like an
// unterminated one; the frame before it in the same read is still answered.
TEST_F(SocketServiceTest, CompleteFramePastTheCapClosesTheConnection) {
    FrameClient client = harness_.ConnectAdmitted("probe");
    try {
        client.Send("before\x1E" + std::string(SocketService::kMaxPendingBytes + 60'000, 'x') + "\x1E" +
                    "after\x1E");
    } catch (const std::runtime_error&) {
        // The server may close while the bytes are still going out; the close is what counts.
    }
    EXPECT_EQ(client.ReadFrameText(std::chrono::seconds(20)), "before");
    EXPECT_TRUE(client.WaitForClose(std::chrono::seconds(20)));
    EXPECT_TRUE(
        harness_.WaitForLogLine("Message exceeds 1048576 bytes without a separator; closing connection."));
}

TEST_F(SocketServiceTest, StopEndsTheConnectedClientAndTheServer) {
    FrameClient client = harness_.ConnectAdmitted("probe");
    EXPECT_TRUE(harness_.Stop());
    EXPECT_TRUE(client.WaitForClose());
    EXPECT_TRUE(harness_.HasLogLine("Socket server stopped by cancellation request."));
    EXPECT_FALSE(harness_.Lifetime()->StopRequested().IsCancellationRequested());
}

// A socket that holds a loopback port in the listening state for as long as it lives.
class PortHolder {
  public:
    PortHolder() : descriptor_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(descriptor_, 1) != 0 ||
            ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("could not hold a loopback port");
        }
        port_ = ntohs(address.sin_port);
    }
    ~PortHolder() { ::close(descriptor_); }
    std::uint16_t Port() const { return port_; }

  private:
    int descriptor_;
    std::uint16_t port_ = 0;
};

// Out of threads at an accept: that one client is closed and the server goes on accepting.
TEST(SocketServiceThreadTest, ConnectionThreadThatCannotStartClosesThatClientOnly) {
    ProcessFailureMark::ResetForTests();
    SocketServerHarness harness;
    harness.UseConnectionThreadStarter(Lumiq::Testing::FailingFirstThreadStarts(1));
    harness.Start(EchoBackFactory());

    FrameClient refused = harness.Connect();
    EXPECT_TRUE(refused.WaitForClose());
    EXPECT_TRUE(harness.WaitForLogLine(
        "Starting the thread of an accepted connection failed; the client was closed. Accepting again in "
        "100 ms. std::system_error: Resource temporarily unavailable"));

    FrameClient next = harness.ConnectAdmitted("served");
    next.SendFrame("again");
    EXPECT_EQ(next.ReadFrameText(), "again");
    EXPECT_FALSE(harness.Lifetime()->StopRequested().IsCancellationRequested());
    EXPECT_FALSE(harness.HasLogLine("An error occurred while on the socket server."));
    EXPECT_FALSE(ProcessFailureMark::IsSet());
}

TEST(SocketServiceStartTest, PortInUseLogsTheSocketErrorAndStopsTheApplication) {
    PortHolder taken;
    SocketServerHarness harness;
    harness.Configuration().SetPort(taken.Port());
    harness.StartWithoutWaiting(EchoBackFactory());

    // Listening is part of the start-up: when the start returns it has failed, logged and asked for the stop.
    EXPECT_TRUE(harness.HasLogLine("SocketException occurred while starting the socket server."));
    EXPECT_TRUE(harness.HasLogLine("Address already in use"));
    EXPECT_TRUE(harness.Lifetime()->StopRequested().IsCancellationRequested());
    EXPECT_TRUE(harness.Service()->Listening().IsCompleted());
    EXPECT_TRUE(ProcessFailureMark::IsSet());
    EXPECT_TRUE(harness.Stop());
}

// The start returns once the server listens: the port takes a connection at once, without a retry.
TEST(SocketServiceStartTest, StartReturnsOnceThePortTakesConnections) {
    SocketServerHarness harness;
    harness.StartWithoutWaiting(EchoBackFactory());

    EXPECT_TRUE(harness.HasLogLine("Starting socket server at port 0"));
    ASSERT_TRUE(harness.Service()->Listening().IsCompleted());
    FrameClient client(harness.Service()->Listening().Wait(Lumiq::Coord::CancellationToken::None()),
                       std::chrono::milliseconds(0));
    client.SendFrame("first");
    EXPECT_EQ(client.ReadFrameText(), "first");
}

}  // namespace
}  // namespace Lumiqhost::SocketServer
