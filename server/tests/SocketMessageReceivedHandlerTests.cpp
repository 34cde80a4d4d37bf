// One connection's behaviour over loopback through the real pipeline: order, identity, unusable
// input, failures and time-outs answered with 500, a reset during a reply, a client that never
// reads, a processing thread that cannot start, and what the connection offers the notification
// sink.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/coord/Completion.hpp"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "server/Infrastructure/Command/CommandHandler.hpp"
#include "server/tests/PipelineServerHarness.hpp"
#include "testing/FailingThreadStarter.hpp"
#include "testing/Gate.hpp"
#include "testing/ProcessStats.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::SocketServer {
namespace {

using Infrastructure::Command::CommandHandler;
using Infrastructure::Command::CommandHandlerFactory;
using Infrastructure::Command::CommandHandlerRegistration;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::Completion;
using Lumiq::Testing::FrameClient;
using Lumiq::Testing::ProcessStats;
using Lumiq::Testing::WaitUntil;
using LumiqServerApi::Request::EchoCmdRequest;
using LumiqServerApi::Response::EchoCmdResponse;

std::shared_ptr<const EchoCmdResponse> EchoOf(const EchoCmdRequest& request) {
    return std::make_shared<const EchoCmdResponse>(EchoCmdResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Ok,
        std::string(), request.CmdReqData()});
}

// Echoes, but "slow" takes 3 s unless its token ends the wait first (then it gives up with the
// cancellation, as camera work does).
class SlowEchoHandler final : public CommandHandler<EchoCmdRequest, EchoCmdResponse> {
  public:
    SlowEchoHandler() : CommandHandler(Lumiq::Log::Logger()) {}
    using CommandHandler::HandleAsync;
    std::shared_ptr<const EchoCmdResponse> HandleAsync(const EchoCmdRequest& request,
                                                       const CancellationToken& token) override {
        if (request.CmdReqData() == "slow") {
            token.WaitFor(std::chrono::milliseconds(3000));
            token.ThrowIfCancellationRequested();
        }
        return EchoOf(request);
    }
};

// Echoes, but a request whose data starts with "gate" reports that it began and waits (bounded)
// until the test releases it.
struct GateState {
    Lumiq::Testing::Gate entered;
    Lumiq::Testing::Gate release;
};

class GatedEchoHandler final : public CommandHandler<EchoCmdRequest, EchoCmdResponse> {
  public:
    explicit GatedEchoHandler(std::shared_ptr<GateState> state)
        : CommandHandler(Lumiq::Log::Logger()), state_(std::move(state)) {}
    using CommandHandler::HandleAsync;
    std::shared_ptr<const EchoCmdResponse> HandleAsync(const EchoCmdRequest& request,
                                                       const CancellationToken&) override {
        if (request.CmdReqData().value_or("").rfind("gate", 0) == 0) {
            state_->entered.Open();
            EXPECT_TRUE(state_->release.Wait(std::chrono::seconds(20))) << "the gate was never opened";
        }
        return EchoOf(request);
    }

  private:
    std::shared_ptr<GateState> state_;
};

template <class Handler, class... Args>
void ServeEchoWith(PipelineServerHarness& harness, Args... args) {
    auto handlers = std::make_shared<CommandHandlerFactory>();
    handlers->Add(typeid(Handler), [=] { return std::make_unique<Handler>(args...); });
    harness.UseHandlers(handlers,
                        {CommandHandlerRegistration{typeid(EchoCmdRequest), typeid(Handler), "TestHandler"}});
}

class ConnectionTest : public ::testing::Test {
  protected:
    PipelineServerHarness harness_;
};

TEST_F(ConnectionTest, PipelinedRequestsAreAllAnsweredInOrder) {
    harness_.Start();
    FrameClient client = harness_.Connect();
    constexpr int kRequests = 300;
    std::string all;
    for (int seq = 1; seq <= kRequests; ++seq) {
        all += EchoRequest("n" + std::to_string(seq), seq) + "\x1E";
    }
    client.Send(all);
    for (int seq = 1; seq <= kRequests; ++seq) {
        ASSERT_EQ(client.ReadFrameText(), EchoAnswer("n" + std::to_string(seq), seq));
    }
}

// A client that answers at once keeps the processing thread looking for its next request; once the
// client goes quiet the thread must go to sleep rather than keep a processor busy.
TEST_F(ConnectionTest, ProcessingThreadSleepsOnceTheClientGoesQuiet) {
    harness_.Start();
    FrameClient client = harness_.Connect();
    for (int seq = 1; seq <= 50; ++seq) {
        client.SendFrame(EchoRequest("ping", seq));
        ASSERT_EQ(client.ReadFrameText(), EchoAnswer("ping", seq));
    }
    const auto allAsleep = [] {
        const std::vector<char> states = ProcessStats::ThreadStates(::getpid(), "SocketMessagePr");
        return !states.empty() &&
               std::all_of(states.begin(), states.end(), [](char state) { return state == 'S'; });
    };
    EXPECT_TRUE(WaitUntil(allAsleep));
}

TEST_F(ConnectionTest, SecondClientIdIsServedButTheFirstIsKept) {
    harness_.Start();
    FrameClient client = harness_.Connect();
    client.SendFrame(EchoRequest("a", 1, "first"));
    EXPECT_EQ(client.ReadFrameText(), EchoAnswer("a", 1, "first"));
    client.SendFrame(EchoRequest("b", 2, "second"));
    EXPECT_EQ(client.ReadFrameText(), EchoAnswer("b", 2, "second"));

    EXPECT_EQ(harness_.CountLogLines("Connection identified as client first."), 1u);
    EXPECT_TRUE(
        harness_.HasLogLine("Received a request from client second on a connection already identified as "
                            "first. Keeping the first."));
    const auto connections = harness_.NotificationSink().Connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0]->ClientId(), "first");
}

TEST_F(ConnectionTest, TextThatIsNotJsonLogsErrorAndWarning) {
    harness_.Start();
    FrameClient client = harness_.Connect();
    client.SendFrame("hello");
    EXPECT_EQ(
        client.ReadFrameText(),
        R"({"ClientId":"UNKNOWN","ErrNo":9961,"Error":"Received unknown command: \u0027hello\u0027","Type":"CommandResponse","ClientSeqId":-1,"Cmd":"ERROR","CmdResult":"Error","Message":"Received unknown command"})");
    EXPECT_TRUE(harness_.HasLogLine("An error occurred while deserializing message hello"));
    EXPECT_TRUE(harness_.HasLogLine("Received unknown command: hello"));
}

TEST_F(ConnectionTest, ObjectNamingNoCommandLogsOnlyTheWarning) {
    harness_.Start();
    FrameClient client = harness_.Connect();
    client.SendFrame(R"({"ClientId":"c1","ClientSeqId":4})");
    EXPECT_EQ(
        client.ReadFrameText(),
        R"({"ClientId":"c1","ErrNo":9961,"Error":"Received unknown command: \u0027{\u0022ClientId\u0022:\u0022c1\u0022,\u0022ClientSeqId\u0022:4}\u0027","Type":"CommandResponse","ClientSeqId":4,"Cmd":"ERROR","CmdResult":"Error","Message":"Received unknown command"})");
    EXPECT_TRUE(harness_.HasLogLine(R"(Received unknown command: {"ClientId":"c1","ClientSeqId":4})"));
    EXPECT_FALSE(harness_.HasLogLine("An error occurred while deserializing message"));
}

TEST_F(ConnectionTest, CommandWithoutHandlerIsAnswered500AndTheConnectionGoesOn) {
    ServeEchoWith<SlowEchoHandler>(harness_);  // a registry that knows echo only
    harness_.Start();
    FrameClient client = harness_.Connect();
    client.SendFrame(
        R"({"Type":"CommandRequest","Cmd":"volume_format","ClientId":"c1","ClientSeqId":4,"Camera":null,"VolumeName":"SD1","CmdReqData":null})");
    const std::string text =
        "Error while processing command. Exception: No handler found for command type "
        "LumiqServerApi.Request.VolumeFormatRequest";
    EXPECT_EQ(
        client.ReadFrameText(),
        R"({"ClientId":"c1","ErrNo":500,"Error":")" + text +
            R"(","Type":"CommandResponse","ClientSeqId":4,"Cmd":"volume_format","CmdResult":"Error","Message":")" +
            text + R"("})");
    EXPECT_TRUE(harness_.HasLogLine("Error while processing(executing) command VolumeFormatRequest: "));

    client.SendFrame(EchoRequest("after", 5));
    EXPECT_EQ(client.ReadFrameText(), EchoAnswer("after", 5));
}

TEST_F(ConnectionTest, CommandPastTheTimeOutIsAnswered500AndTheNextIsServed) {
    harness_.Configuration().SetCommandTimeoutSeconds(1);
    ServeEchoWith<SlowEchoHandler>(harness_);
    harness_.Start();
    FrameClient client = harness_.Connect();
    client.SendFrame(EchoRequest("slow", 7, "timed"));
    client.SendFrame(EchoRequest("next", 8, "timed"));

    const std::string answer = client.ReadFrameText();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        answer, match,
        std::regex(
            R"re(\{"ClientId":"timed","ErrNo":500,"Error":"(Command timed out after (\d+)ms)","Type":"CommandResponse","ClientSeqId":7,"Cmd":"echo_cmd","CmdResult":"Error","Message":"(.*)"\})re")))
        << answer;
    EXPECT_EQ(match[3].str(), match[1].str());
    const int elapsedMs = std::stoi(match[2].str());
    EXPECT_GE(elapsedMs, 1000);
    EXPECT_LT(elapsedMs, 2500);
    EXPECT_TRUE(harness_.HasLogLine("Command EchoCmdRequest timed out after " + match[2].str() +
                                    "ms and was abandoned. The EDSDK operation may still be in flight."));

    EXPECT_EQ(client.ReadFrameText(), EchoAnswer("next", 8, "timed"));
}

TEST_F(ConnectionTest, ZeroTimeOutNeverCutsACommand) {
    harness_.Configuration().SetCommandTimeoutSeconds(0);
    ServeEchoWith<SlowEchoHandler>(harness_);
    harness_.Start();
    FrameClient client = harness_.Connect();
    client.SendFrame(EchoRequest("slow", 7));
    EXPECT_EQ(client.ReadFrameText(), EchoAnswer("slow", 7));
}

// Reports when the receive loop has begun to hand over its `count`th message, so a test knows when
// the loop is held by a full queue.
class CountingHandler final : public ISocketMessageReceivedHandler {
  public:
    CountingHandler(std::shared_ptr<SocketMessageReceivedHandler> inner, int count, Completion<void> reached)
        : inner_(std::move(inner)), count_(count), reached_(std::move(reached)) {}
    void ReceiveMessageAsync(std::string message, const CancellationToken& token) override {
        if (++entered_ >= count_) {
            reached_.TrySetResult();
        }
        inner_->ReceiveMessageAsync(std::move(message), token);
    }
    void DisposeAsync() override { inner_->DisposeAsync(); }

  private:
    std::shared_ptr<SocketMessageReceivedHandler> inner_;
    const int count_;
    Completion<void> reached_;
    int entered_ = 0;  // the receive thread's own
};

TEST_F(ConnectionTest, ClientResetDuringItsReplyEndsOnlyThatConnection) {
    auto gate = std::make_shared<GateState>();
    ServeEchoWith<GatedEchoHandler>(harness_, gate);
    // One request in the handler and a full queue behind it: the receive loop then waits on the
    // queue and does not read the socket, so only the reply's write meets the reset.
    static constexpr int kHeld = static_cast<int>(SocketMessageReceivedHandler::kQueueCapacity) + 2;
    Completion<void> held;
    harness_.DecorateHandlers([held](std::shared_ptr<SocketMessageReceivedHandler> handler) {
        return std::make_shared<CountingHandler>(std::move(handler), kHeld, held);
    });
    harness_.Start();

    FrameClient client = harness_.Connect();
    client.SendFrame(EchoRequest("gate" + std::string(900 * 1024, 'x'), 1));
    CancellationTokenSource bound;
    ASSERT_TRUE(gate->entered.Wait(std::chrono::seconds(10)));
    std::string more;
    for (int seq = 2; seq <= kHeld + 10; ++seq) {
        more += EchoRequest("m", seq) + "\x1E";
    }
    client.Send(more);
    held.Wait(Deadline(bound, std::chrono::seconds(10)));
    client.Reset();
    gate->release.Open();

    EXPECT_TRUE(
        harness_.WaitForLogLine("Error while writing response to stream for command EchoCmdResponse"));
    FrameClient next = harness_.ConnectAdmitted(EchoRequest("probe", 1));
    next.SendFrame(EchoRequest("served", 2));
    EXPECT_EQ(next.ReadFrameText(), EchoAnswer("served", 2));
    EXPECT_FALSE(harness_.Lifetime()->StopRequested().IsCancellationRequested());
    EXPECT_FALSE(harness_.HasLogLine("An error occurred while running message processing loop."));
}

// A client that sends large requests and never reads its answers: with the first command held, the
// receive loop waits once the queued texts reach the byte bound, long before the count bound, so
// the server holds no more than that for it.
TEST_F(ConnectionTest, ClientThatNeverReadsPinsNoMoreThanTheQueuesBytes) {
    auto gate = std::make_shared<GateState>();
    ServeEchoWith<GatedEchoHandler>(harness_, gate);
    // Held weakly, so the connection's socket still closes with its last owner at the end.
    Completion<std::weak_ptr<SocketMessageReceivedHandler>> served;
    harness_.DecorateHandlers([served](std::shared_ptr<SocketMessageReceivedHandler> handler) mutable {
        served.TrySetResult(handler);
        return handler;
    });
    harness_.Start();

    FrameClient client = harness_.Connect();
    client.SendFrame(EchoRequest("gate", 1));
    CancellationTokenSource bound;
    ASSERT_TRUE(gate->entered.Wait(std::chrono::seconds(10)));
    std::shared_ptr<SocketMessageReceivedHandler> handler = served.Wait(bound.Token()).lock();
    ASSERT_NE(handler, nullptr);

    constexpr std::size_t kTextBytes = 600'000;
    constexpr int kRequests = 40;  // 24 MB in all, far fewer texts than the count bound
    static_assert(kRequests < static_cast<int>(SocketMessageReceivedHandler::kQueueCapacity));
    std::thread sender([&client] {
        try {
            for (int seq = 2; seq <= kRequests + 1; ++seq) {
                client.SendFrame(EchoRequest(std::string(kTextBytes, 'x'), seq));
            }
        } catch (const std::runtime_error&) {
            // The connection ends at the stop below while this send still waits for room.
        }
    });

    // The processing thread is held in the first command, so the queue's one waiter is the receive
    // loop, waiting for room.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] { return handler->QueueWaiterCount() == 1; },
                                          std::chrono::seconds(30)));
    const std::size_t queued = handler->QueuedBytes();
    EXPECT_LE(queued, SocketMessageReceivedHandler::kQueueByteCapacity);
    EXPECT_GT(queued + kTextBytes, SocketMessageReceivedHandler::kQueueByteCapacity);

    gate->release.Open();
    EXPECT_TRUE(harness_.Stop());
    handler.reset();  // the socket closes, which ends the sender's blocked write
    sender.join();
}

// Out of threads when the first message arrives: that connection ends (closed, out of the sink,
// its slot free), the next client is served and the stop is not held by the one that never ran.
TEST_F(ConnectionTest, ProcessingThreadThatCannotStartEndsOnlyThatConnection) {
    harness_.UseProcessingThreadStarter(Lumiq::Testing::FailingFirstThreadStarts(1));
    harness_.Start();

    FrameClient first = harness_.Connect();
    first.SendFrame(EchoRequest("lost", 1));
    EXPECT_TRUE(first.WaitForClose());
    EXPECT_TRUE(harness_.WaitForLogLine(
        "An error occurred while handling the client: std::system_error: Resource temporarily unavailable"));
    EXPECT_TRUE(harness_.WaitForLogLine("Finished handling client connection"));
    EXPECT_TRUE(harness_.NotificationSink().Connections().empty());

    FrameClient next = harness_.ConnectAdmitted(EchoRequest("probe", 1));
    next.SendFrame(EchoRequest("served", 2));
    EXPECT_EQ(next.ReadFrameText(), EchoAnswer("served", 2));
    EXPECT_FALSE(harness_.Lifetime()->StopRequested().IsCancellationRequested());

    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_TRUE(harness_.Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
}

TEST_F(ConnectionTest, ConnectionJoinsTheSinkWithItsFirstMessageAndLeavesAtItsEnd) {
    harness_.Start();
    FrameClient client = harness_.Connect();
    client.SendFrame("\x1E");  // an empty frame is no message
    client.SendFrame(EchoRequest("x", 1));
    EXPECT_EQ(client.ReadFrameText(), EchoAnswer("x", 1));
    EXPECT_EQ(harness_.NotificationSink().Connections().size(), 1u);

    client.Close();
    EXPECT_TRUE(harness_.WaitForLogLine("Finished handling client connection"));
    EXPECT_TRUE(harness_.NotificationSink().Connections().empty());
}

TEST_F(ConnectionTest, SilentConnectionIsNotInTheSink) {
    harness_.Start();
    FrameClient client = harness_.Connect();
    EXPECT_TRUE(harness_.WaitForLogLine("Establishing new client connection handler"));
    EXPECT_TRUE(harness_.NotificationSink().Connections().empty());
}

TEST_F(ConnectionTest, NotificationsCarryTheConnectionsIdentityAndSequence) {
    harness_.Start();
    FrameClient client = harness_.Connect();
    client.SendFrame(R"({"ClientId":"anon"})");  // registers the connection without identifying it
    client.ReadFrameText();
    auto connections = harness_.NotificationSink().Connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_FALSE(connections[0]->NotificationsEnabled());

    const LumiqServerApi::Notification::CameraRemovedNotification removed(
        LumiqServerApi::Notification::CameraRemovedNotification::Fields{});
    connections[0]->WriteMessageAsync(removed, CancellationToken::None());
    EXPECT_NE(client.ReadFrameText().find(R"("ClientId":"","ClientSeqId":0,"ServerSeqId":1})"),
              std::string::npos);

    client.SendFrame(EchoRequest("id", 1, "known"));
    EXPECT_EQ(client.ReadFrameText(), EchoAnswer("id", 1, "known"));
    connections[0]->WriteMessageAsync(removed, CancellationToken::None());
    EXPECT_NE(client.ReadFrameText().find(R"("ClientId":"known","ClientSeqId":0,"ServerSeqId":2})"),
              std::string::npos);
}

TEST_F(ConnectionTest, OnlyResponsesAndNotificationsMayBeWritten) {
    harness_.Start();
    FrameClient client = harness_.Connect();
    client.SendFrame(EchoRequest("x", 1));
    client.ReadFrameText();
    const EchoCmdRequest request(EchoCmdRequest::Fields{});
    EXPECT_THROW(harness_.NotificationSink().Connections().at(0)->WriteMessageAsync(
                     request, CancellationToken::None()),
                 std::invalid_argument);
}

}  // namespace
}  // namespace Lumiqhost::SocketServer
