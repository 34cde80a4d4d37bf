// The notification sink over fake connections: who gets a notification and what is logged when
// nobody does, the send bound against a writer that never finishes, the caller's cancellation,
// subscriptions by exact identity, connections joining and leaving during sends, the null sink; and
// one delivery over loopback through a real connection.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/SocketServer/NullSocketNotificationSink.hpp"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "server/SocketServer/SocketException.hpp"
#include "server/SocketServer/SocketNotificationSink.hpp"
#include "server/tests/PipelineServerHarness.hpp"
#include "testing/Gate.hpp"

namespace Lumiqhost::SocketServer {
namespace {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::Gate;
using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Notification::CameraRemovedNotification;

// Drives a notification sink through scripted connections and judges it by the bool it returns,
// the write counts of each connection and the rendered log lines. The fixture owns the capturing
// log, the logger factory and the sink. A test adds connections, sends one notification
// synchronously, then compares counts and lines with what it expects. Table cases cover delivery
// and subscription, while separate tests cover time limits, cancellation and concurrent joins. The
// last tests leave the fixture: one asks the null sink, the other reads real frames from a server
// harness.
constexpr std::string_view kRemovedType = "LumiqServerApi.Notification.CameraRemovedNotification";

// What a fake connection's write does.
enum class Writer { Accepts, FailsOnSocket, FailsOtherwise, NeverFinishes };

// A connection as the sink sees it. A write that never finishes waits for its token, as the real
// writer does on a client that stops reading, and reports that it began through `writeEntered`.
class FakeConnection final : public INotificationConnection {
  public:
    // The identifier is fixed for the connection's lifetime, while `enabled` is only the starting
    // state, which the sink can switch later. A missing identifier stands for a client that has
    // not identified itself.
    FakeConnection(std::optional<std::string> clientId, bool enabled, Writer writer = Writer::Accepts)
        : clientId_(std::move(clientId)), enabled_(enabled), writer_(writer) {}

    std::optional<std::string> ClientId() const override { return clientId_; }
    // The acquire load pairs with the release store in the setter, because one thread may switch a
    // subscription while another is deciding whether to send.
    bool NotificationsEnabled() const noexcept override { return enabled_.load(std::memory_order_acquire); }
    void SetNotificationsEnabled(bool enabled) noexcept override {
        enabled_.store(enabled, std::memory_order_release);
    }
    void WriteMessageAsync(const IMessage& message, const CancellationToken& token) override {
        // Counted before the outcome is chosen, so a write that throws or hangs still counts as an
        // attempt. That is how the tests tell a failed connection from a skipped one.
        ++writes_;
        switch (writer_) {
            case Writer::Accepts:
                // The exception goes to the sink, not to the test. As with the other non-socket
                // failure, it would surface as a false result and an extra Warning line.
                if (dynamic_cast<const CameraRemovedNotification*>(&message) == nullptr) {
                    throw std::logic_error("not the published notification");
                }
                // Reached only by a write that completes with the right type, so this can be lower
                // than the number of writes.
                ++accepted_;
                return;
            case Writer::FailsOnSocket:
                throw SocketException(EPIPE, "send");
            case Writer::FailsOtherwise:
                throw std::runtime_error("serializer broke");
            case Writer::NeverFinishes:
                // Opened before the wait starts, so a test that waits on the gate knows the sink
                // is inside this write when it acts.
                writeEntered.Open();
                // The 20 seconds must stay longer than every send bound used here (100 ms, 5 s and
                // 10 s). Otherwise this write would return normally before the bound cancels it.
                if (!token.WaitFor(std::chrono::seconds(20))) {
                    return;  // "never" for a test: an unbounded send then reads as delivered
                }
                // Leaves by the same exception for the time limit and for the caller's
                // cancellation, so the sink has to work out which of the two ended the write.
                throw OperationCanceledException(token);
        }
    }

    int Writes() const { return writes_.load(); }
    int Accepted() const { return accepted_.load(); }

    // Public so that a test thread can wait on it directly.
    Gate writeEntered;

  private:
    const std::optional<std::string> clientId_;
    std::atomic<bool> enabled_;
    const Writer writer_;
    // Both counters are atomic because the test may read them from a different thread than the one
    // sending.
    std::atomic<int> writes_{0};
    std::atomic<int> accepted_{0};
};

std::shared_ptr<Lumiq::Log::LogPipeline> PipelineInto(std::shared_ptr<Lumiq::Log::CapturingSink> sink) {
    Lumiq::Log::LogPipelineOptions options;
    // The lowest level lets the Debug and Verbose lines for skipped connections through; several
    // cases expect exactly those lines.
    options.minimumLevel = LogLevel::Trace;
    options.sinks.push_back(std::move(sink));
    return Lumiq::Log::LogPipeline::Create(std::move(options));
}

// Not a gtest fixture itself, so that plain and parameterized tests can both inherit it beside
// their own gtest base.
class SinkFixture {
  protected:
    // Only the sink is named here, but the log and the logger factory are declared before it and
    // are therefore built first.
    explicit SinkFixture(std::chrono::milliseconds sendTimeout = SocketNotificationSink::kDefaultSendTimeout)
        : sink_(loggers_, sendTimeout) {}

    std::shared_ptr<FakeConnection> Add(std::optional<std::string> clientId, bool enabled,
                                        Writer writer = Writer::Accepts) {
        // The sink and the caller share the connection, so its counters can still be read after
        // the send. Connections join in call order, which is the order the expected vectors use.
        auto connection = std::make_shared<FakeConnection>(std::move(clientId), enabled, writer);
        sink_.Register(connection);
        return connection;
    }

    bool Send(const CancellationToken& token = CancellationToken::None()) {
        // The call returns its result directly, so the send is over, and the counters and log are
        // settled, when the assertions run.
        return sink_.SendAsync(CameraRemovedNotification(CameraRemovedNotification::Fields{}), token);
    }

    // The sink's lines as "Level: message", exception text after " | " where there is one.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const Lumiq::Log::LogEvent& event : log_->Events()) {
            std::string line = std::string(Lumiq::Log::ToLongName(event.Level())) + ": " +
                               event.RenderMessage(Lumiq::Log::MessageRenderStyle{true, true});
            // The separator appears only when an exception was logged, so an expected line that
            // ends in it also proves that the exception reached the log.
            if (!event.ExceptionText().empty()) {
                line += " | " + event.ExceptionText();
            }
            lines.push_back(std::move(line));
        }
        return lines;
    }

    // The order of these three members matters: the factory's pipeline is built from the log, and
    // the sink's constructor takes the factory. Moving one up would use a member before it is
    // constructed.
    const std::shared_ptr<Lumiq::Log::CapturingSink> log_ = std::make_shared<Lumiq::Log::CapturingSink>();
    const Lumiq::Log::LoggerFactory loggers_{PipelineInto(log_)};
    SocketNotificationSink sink_;
};

std::string Removed(std::string_view rest) {
    return std::string(kRemovedType) + std::string(rest);
}

// ---- Who gets a notification ----

struct ConnectionSpec {
    // No value means a connection that has not identified itself; such a connection gets no write
    // even when it is enabled.
    std::optional<std::string> clientId;
    bool enabled;
    Writer writer;
};

struct SendCase {
    // Becomes part of the gtest test name, so it must be unique in its table and hold no spaces or
    // punctuation.
    const char* name;
    std::vector<ConnectionSpec> connections;
    // True when at least one connection took the notification; a failure on another one does not
    // turn it false.
    bool expected;
    std::vector<int> writes;  // per connection, in order
    // Expected beginnings of the log lines, in order, not full lines, since the text of an
    // exception is not spelled out.
    std::vector<std::string> lines;
};

class SinkSendTest : public SinkFixture, public ::testing::TestWithParam<SendCase> {};

TEST_P(SinkSendTest, SendsOnlyToIdentifiedSubscribersAndLogsEachDrop) {
    const SendCase& c = GetParam();
    std::vector<std::shared_ptr<FakeConnection>> connections;
    for (const ConnectionSpec& spec : c.connections) {
        connections.push_back(Add(spec.clientId, spec.enabled, spec.writer));
    }

    EXPECT_EQ(Send(), c.expected);

    std::vector<int> writes;
    writes.reserve(connections.size());
    for (const auto& connection : connections) {
        writes.push_back(connection->Writes());
    }
    EXPECT_EQ(writes, c.writes);
    const std::vector<std::string> lines = Lines();
    // Stops the test on a mismatch, because the loop below indexes both vectors with the same
    // counter.
    ASSERT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    }
}

const std::string kNoClient = "Debug: Notification " + Removed(" not sent: no client is connected.");
const std::string kUnidentified =
    "Debug: Notification " + Removed(" not sent: the connected client has not identified itself yet.");
const std::string kNotEnabled =
    "Verbose: Notification " +
    Removed(" not sent to client c1: notifications are not enabled for that connection.");
// Serves both failure cases: a socket error and any other exception give the same Warning, and
// only the text after the separator differs.
const std::string kSocketFailed = "Warning: Failed to send notification " + Removed(" to client c1. | ");

// The last case holds two connections that share an identifier with an unidentified one between
// them. Both c1 connections are written to and the middle one is skipped despite being enabled,
// giving writes of 1, 0, 1, one Debug line and a true result.
INSTANTIATE_TEST_SUITE_P(
    Cases, SinkSendTest,
    ::testing::Values(
        SendCase{"NoConnection", {}, false, {}, {kNoClient}},
        SendCase{"NotIdentified", {{std::nullopt, true, Writer::Accepts}}, false, {0}, {kUnidentified}},
        SendCase{"IdentifiedButNotEnabled", {{"c1", false, Writer::Accepts}}, false, {0}, {kNotEnabled}},
        SendCase{"Subscribed", {{"c1", true, Writer::Accepts}}, true, {1}, {}},
        SendCase{"WriteFailsOnTheSocket", {{"c1", true, Writer::FailsOnSocket}}, false, {1}, {kSocketFailed}},
        SendCase{"WriteFailsOtherwise", {{"c1", true, Writer::FailsOtherwise}}, false, {1}, {kSocketFailed}},
        SendCase{"FailedThenSubscribed",
                 {{"c1", true, Writer::FailsOnSocket}, {"c2", true, Writer::Accepts}},
                 true,
                 {1, 1},
                 {kSocketFailed}},
        SendCase{"SubscribedThenFailedIsStillTried",
                 {{"c2", true, Writer::Accepts}, {"c1", true, Writer::FailsOnSocket}},
                 true,
                 {1, 1},
                 {kSocketFailed}},
        SendCase{"EverySubscriberGetsIt",
                 {{"c1", true, Writer::Accepts},
                  {std::nullopt, true, Writer::Accepts},
                  {"c1", true, Writer::Accepts}},
                 true,
                 {1, 0, 1},
                 {kUnidentified}}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// ---- The send bound ----

class SinkBoundTest : public SinkFixture, public ::testing::Test {
  protected:
    // A short bound keeps the timeout test quick; the log shows it as 0.1s.
    SinkBoundTest() : SinkFixture(std::chrono::milliseconds(100)) {}
};

TEST_F(SinkBoundTest, WriterThatNeverFinishesIsDroppedAfterTheBoundAndTheNextConnectionIsServed) {
    // Added first so that the send has to get past the stuck write before it can serve the second
    // connection.
    const auto stuck = Add("slow", true, Writer::NeverFinishes);
    const auto next = Add("c2", true, Writer::Accepts);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(Send());
    // Guards against a writer being dropped early. There is no upper limit, so a slow machine does
    // not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));

    EXPECT_EQ(stuck->Writes(), 1);
    EXPECT_EQ(next->Accepted(), 1);
    EXPECT_EQ(Lines(),
              std::vector<std::string>{"Warning: Notification " +
                                       Removed(" to client slow timed out after 0.1s and was dropped.")});
}

// Uses its own sink with a longer bound, but builds it on the fixture's loggers, so Lines() still
// sees what it logs.
TEST_F(SinkBoundTest, CallersCancellationDuringAWritePropagatesAndStopsTheSend) {
    const auto stuck = std::make_shared<FakeConnection>("slow", true, Writer::NeverFinishes);
    const auto next = std::make_shared<FakeConnection>("c2", true, Writer::Accepts);
    // A bound the caller's cancellation beats by far.
    SocketNotificationSink patient(loggers_, std::chrono::seconds(10));
    patient.Register(stuck);
    patient.Register(next);
    CancellationTokenSource caller;

    std::thread canceller([&] {
        // Waiting for the write to begin makes the cancellation land in the middle of it;
        // cancelling sooner would test a token that was already cancelled.
        ASSERT_TRUE(stuck->writeEntered.Wait());
        caller.Cancel();
    });
    EXPECT_THROW(
        patient.SendAsync(CameraRemovedNotification(CameraRemovedNotification::Fields{}), caller.Token()),
        OperationCanceledException);
    // The thread captures locals by reference, so it has to end before they go out of scope.
    canceller.join();

    // Zero writes show that the send stopped at the stuck connection, which was registered ahead
    // of this one.
    EXPECT_EQ(next->Writes(), 0);
    // The caller's own cancellation must not be reported as a timeout or as a failed send.
    EXPECT_TRUE(Lines().empty()) << ::testing::PrintToString(Lines());
}

// Adds no constructor, so the sink runs with its default bound.
class SinkDefaultBoundTest : public SinkFixture, public ::testing::Test {};

TEST_F(SinkDefaultBoundTest, UnreadClientHoldsTheSenderFiveSeconds) {
    Add("slow", true, Writer::NeverFinishes);
    const auto started = std::chrono::steady_clock::now();
    // False because the only connection was dropped. The test really takes five seconds, since it
    // pins the default value itself.
    EXPECT_FALSE(Send());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(Lines(),
              std::vector<std::string>{"Warning: Notification " +
                                       Removed(" to client slow timed out after 5s and was dropped.")});
}

// ---- Subscriptions ----

struct SubscriptionCase {
    const char* name;
    // No value asks for a missing identifier. It must not match the unidentified connection,
    // although both hold nothing.
    std::optional<std::string> requested;
    bool expected;
    std::vector<bool> enabledAfter;  // "c1", a second "c1", "other", unidentified
    const char* loggedAs;            // how the Warning names the identifier, when nothing matched
};

class SinkSubscriptionTest : public SinkFixture, public ::testing::TestWithParam<SubscriptionCase> {};

// For example, "c1" switches the first two connections and leaves the others off, while "C1"
// matches none, returns false and logs one Warning.
TEST_P(SinkSubscriptionTest, SwitchesEveryConnectionOfExactlyThatClient) {
    const SubscriptionCase& c = GetParam();
    const std::vector<std::shared_ptr<FakeConnection>> connections = {
        Add("c1", false), Add("c1", false), Add("other", false), Add(std::nullopt, false)};

    EXPECT_EQ(sink_.SetEnabled(c.requested, true), c.expected);

    std::vector<bool> enabled;
    enabled.reserve(connections.size());
    for (const auto& connection : connections) {
        enabled.push_back(connection->NotificationsEnabled());
    }
    EXPECT_EQ(enabled, c.enabledAfter);
    if (c.expected) {
        EXPECT_TRUE(Lines().empty());
    } else {
        EXPECT_EQ(Lines(),
                  std::vector<std::string>{
                      "Warning: Cannot change notification subscription: no connected client is using "
                      "identifier " +
                      std::string(c.loggedAs) + "."});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SinkSubscriptionTest,
    ::testing::Values(SubscriptionCase{"ExactIdentity", "c1", true, {true, true, false, false}, ""},
                      SubscriptionCase{"DiffersOnlyInCase", "C1", false, {false, false, false, false}, "C1"},
                      SubscriptionCase{"Unknown", "nobody", false, {false, false, false, false}, "nobody"},
                      SubscriptionCase{
                          "EmptyMatchesNoUnidentified", "", false, {false, false, false, false}, ""},
                      SubscriptionCase{"MissingMatchesNoUnidentifiedAndIsLoggedAsNull",
                                       std::nullopt,
                                       false,
                                       {false, false, false, false},
                                       "null"}),
    [](const ::testing::TestParamInfo<SubscriptionCase>& info) { return std::string(info.param.name); });

class SinkSubscriptionLifecycleTest : public SinkFixture, public ::testing::Test {};

TEST_F(SinkSubscriptionLifecycleTest, SwitchingOffStopsDeliveryAndALeftConnectionIsNoLongerMatched) {
    const auto connection = Add("c1", false);
    ASSERT_TRUE(sink_.SetEnabled("c1", true));
    EXPECT_TRUE(Send());
    ASSERT_TRUE(sink_.SetEnabled("c1", false));
    EXPECT_FALSE(Send());
    // Two sends but one acceptance: the send after switching off did not reach the connection.
    EXPECT_EQ(connection->Accepted(), 1);

    // The test still holds the connection, so what follows depends on the sink having forgotten
    // it, not on its destruction.
    sink_.Unregister(*connection);
    EXPECT_FALSE(sink_.SetEnabled("c1", true));
    EXPECT_FALSE(Send());
    // Only the last line is compared, because the disabled send and the failed subscription have
    // already logged lines of their own.
    EXPECT_EQ(Lines().back(), kNoClient);
}

// Connections join, subscribe and leave while another thread sends: every send completes and every
// connection that stayed subscribed throughout got each notification sent meanwhile.
TEST_F(SinkSubscriptionLifecycleTest, ConnectionsJoiningAndLeavingDuringSendsAreSafe) {
    // Identified and enabled throughout, so every send has a taker and must return true whatever
    // the other thread is doing.
    const auto steady = Add("steady", true);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int i = 0; i < 2000; ++i) {
            // Four identifiers are reused in turn, so round 5 is "p1" again. Each connection
            // starts disabled and leaves before the next joins, so a send can meet it absent,
            // disabled or enabled.
            auto passing = std::make_shared<FakeConnection>("p" + std::to_string(i % 4), false);
            sink_.Register(passing);
            sink_.SetEnabled(passing->ClientId().value(), true);
            sink_.Unregister(*passing);
        }
        stop.store(true);
    });
    int sent = 0;
    while (!stop.load()) {
        ASSERT_TRUE(Send());
        ++sent;
    }
    churn.join();
    // Equality rules out both a missed and a doubled delivery.
    EXPECT_EQ(steady->Accepted(), sent);
    // Only the steady connection remains; each passing one was unregistered in its own round.
    EXPECT_EQ(sink_.Connections().size(), 1u);
}

// ---- The null sink ----

TEST(NullSocketNotificationSinkTest, AnswersFalseAtOnceEvenWithACancelledToken) {
    NullSocketNotificationSink sink;
    CancellationTokenSource cancelled;
    // Cancelled before the call, to show that this sink answers false instead of throwing.
    cancelled.Cancel();
    EXPECT_FALSE(
        sink.SendAsync(CameraRemovedNotification(CameraRemovedNotification::Fields{}), cancelled.Token()));
    EXPECT_FALSE(sink.SendAsync(CameraRemovedNotification(CameraRemovedNotification::Fields{}),
                                CancellationToken::None()));
    EXPECT_FALSE(sink.SetEnabled("c1", true));
}

// ---- Over loopback ----

TEST(SocketNotificationSinkLoopbackTest, SubscribedClientReceivesStampedNotificationsInSequence) {
    PipelineServerHarness harness;
    harness.Start();
    Lumiq::Testing::FrameClient client = harness.Connect();
    client.SendFrame(EchoRequest("hello", 1, "rig"));
    // The request carries the identifier "rig". Reading the answer first ensures the server has
    // handled it, so that the subscription below can find the client by that name.
    ASSERT_EQ(client.ReadFrameText(), EchoAnswer("hello", 1, "rig"));
    SocketNotificationSink& sink = harness.NotificationSink();

    // The first field is the camera id that the received frame is checked for.
    const CameraRemovedNotification removed(CameraRemovedNotification::Fields{7, 9, "body", "gone"});
    EXPECT_FALSE(sink.SendAsync(removed, CancellationToken::None()));  // not subscribed yet
    ASSERT_TRUE(sink.SetEnabled("rig", true));
    EXPECT_TRUE(sink.SendAsync(removed, CancellationToken::None()));
    EXPECT_TRUE(sink.SendAsync(removed, CancellationToken::None()));

    const std::string first = client.ReadFrameText();
    EXPECT_NE(first.find(R"("CameraId":7)"), std::string::npos) << first;
    // The refused send used up no number, so the first delivery carries 1. The closing brace in
    // the pattern keeps 1 from also matching 10 or 12.
    EXPECT_NE(first.find(R"("ClientId":"rig","ClientSeqId":0,"ServerSeqId":1})"), std::string::npos) << first;
    const std::string second = client.ReadFrameText();
    // The same object sent again gets the next number, 2.
    EXPECT_NE(second.find(R"("ClientId":"rig","ClientSeqId":0,"ServerSeqId":2})"), std::string::npos)
        << second;
    // The published notification itself is not stamped.
    EXPECT_EQ(removed.ServerSeqId(), 0);
    EXPECT_EQ(removed.ClientId(), std::string());
}

}  // namespace
}  // namespace Lumiqhost::SocketServer
