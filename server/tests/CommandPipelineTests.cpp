// The assembled pipeline as the socket connection uses it: text in, deserialize, execute, serialize.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "protocol/notification/CameraRemovedNotification.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "server/Infrastructure/Command/DependencyInjection/CommandInfrastructureExtensions.hpp"
#include "testing/CapturedLog.hpp"

namespace Lumiqhost::Infrastructure::Command::DependencyInjection {
namespace {

using Lumiq::Coord::CancellationToken;
using LumiqServerApi::Abstraction::IMessage;

// gtest builds a new fixture object for each test, so a stop requested through `lifetime_` in one
// test is not seen by the next.
class CommandPipelineTest : public testing::Test {
  protected:
    // The text a client would read back for `text` (without the frame's 0x1E); a deserializer error
    // counts as unreadable input, as on a connection.
    std::string Answer(std::string_view text) {
        std::shared_ptr<const IMessage> request;
        bool parsed = false;
        // Unusable text can show itself in two ways, a false return or an exception derived from
        // std::exception. Both end with `parsed` false, so they share one answer.
        try {
            parsed = pipeline_.Deserializer->TryDeserialize(text, request);
        } catch (const std::exception&) {
            parsed = false;  // answered below like any unusable text
        }
        std::string out;
        // DeserializeAsErrorResponse turns the raw text into a response that the same serializer
        // can write. `request` may still be null here, so this branch must return before the
        // executor dereferences it.
        if (!parsed) {
            pipeline_.Serializer->SerializeAsync(
                out, *pipeline_.Deserializer->DeserializeAsErrorResponse(text, "Received unknown command"),
                CancellationToken::None());
            return out;
        }
        auto response = pipeline_.Executor->ExecuteAsync(*request, CancellationToken::None());
        pipeline_.Serializer->SerializeAsync(out, *response, CancellationToken::None());
        return out;
    }

    Lumiq::Testing::CapturedLog log_;
    // Shared with the pipeline, so the quit test can watch the same stop token that the command
    // sets off.
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime_ =
        std::make_shared<Lumiq::Host::ApplicationLifetime>();
    // Members are initialized in declaration order, so `log_` and `lifetime_` must stay above this
    // one. The state store is new and nothing here marks the SDK as started, which the camera
    // command test relies on.
    CommandInfrastructure pipeline_ = CommandInfrastructureExtensions::AddCommandInfrastructure(
        {lifetime_,
         std::make_shared<const Lumiq::Log::LoggerFactory>(log_.Factory().Pipeline()),
         std::make_shared<Canon::State::CanonStateStore>(log_.Factory(),
                                                         std::make_shared<Canon::EdsdkRunState>()),
         {}});
};

TEST_F(CommandPipelineTest, EchoReturnsCmdReqDataUnchanged) {
    EXPECT_EQ(
        Answer(R"({"Type":"CommandRequest","Cmd":"echo_cmd","ClientId":"c1","ClientSeqId":-5,)"
               R"("CmdReqData":"say \"h\u00e9\""})"),
        R"({"Type":"CommandResponse","ClientId":"c1","ClientSeqId":-5,"Cmd":"echo_cmd","CmdResult":"Ok",)"
        R"("Message":"","CmdResData":"say \u0022h\u00E9\u0022"})");
}

TEST_F(CommandPipelineTest, QuitAsksTheApplicationToStopAndAnswersOk) {
    EXPECT_FALSE(lifetime_->StopRequested().IsCancellationRequested());
    EXPECT_EQ(
        Answer(
            R"({"Type":"CommandRequest","Cmd":"quit_cmd","ClientId":"c1","ClientSeqId":2,"CmdReqData":"bye"})"),
        R"({"Type":"CommandResponse","ClientId":"c1","ClientSeqId":2,"Cmd":"quit_cmd","CmdResult":"Ok",)"
        R"("Message":"","CmdResData":"bye"})");
    EXPECT_TRUE(lifetime_->StopRequested().IsCancellationRequested());
}

// Every command has its handler; a camera command is first judged by its validators (here: no SDK).
TEST_F(CommandPipelineTest, CameraCommandIsAnsweredByItsValidatorWhileTheSdkIsNotStarted) {
    const std::string answer = Answer(
        R"({"Type":"CommandRequest","Cmd":"volume_format","ClientId":"c","ClientSeqId":3,"CmdReqData":"",)"
        R"("VolumeName":"SD1","Camera":{"CameraId":0,"ServiceId":1}})");
    EXPECT_NE(answer.find(R"("Cmd":"volume_format","CmdResult":"Error")"), std::string::npos) << answer;
    EXPECT_NE(answer.find(R"("Message":"EDSDK is not initialized. Please initialize the SDK first.")"),
              std::string::npos)
        << answer;
    // An error result alone could also come from a missing handler, so that text is ruled out
    // here.
    EXPECT_EQ(answer.find("No handler found"), std::string::npos) << answer;
}

TEST_F(CommandPipelineTest, UnreadableTextIsAnsweredWithTheUnknownCommandResponse) {
    EXPECT_EQ(Answer("hello"),
              R"({"ClientId":"UNKNOWN","ErrNo":9961,"Error":"Received unknown command: \u0027hello\u0027",)"
              R"("Type":"CommandResponse","ClientSeqId":-1,"Cmd":"ERROR","CmdResult":"Error",)"
              R"("Message":"Received unknown command"})");
}

TEST_F(CommandPipelineTest, EveryParserServesADistinctCommand) {
    std::set<LumiqServerApi::Abstraction::Enum::CmdType> types;
    for (const auto& parser : pipeline_.Parsers) {
        // insert() reports false in `second` when the type is already in the set, so two parsers
        // for one command fail at this line and not just in the count below.
        EXPECT_TRUE(types.insert(parser->ParserType()).second);
    }
    // Adding or removing a command's parser changes this number, so the count must move with it.
    EXPECT_EQ(types.size(), 24u);
    EXPECT_FALSE(types.count(LumiqServerApi::Abstraction::Enum::CmdType::Error));
    EXPECT_FALSE(types.count(LumiqServerApi::Abstraction::Enum::CmdType::Notification));
}

TEST_F(CommandPipelineTest, SerializerRefusesARequest) {
    std::string out;
    LumiqServerApi::Request::EchoCmdRequest request(
        LumiqServerApi::Request::EchoCmdRequest::Fields{"x", "c", 1});
    try {
        pipeline_.Serializer->SerializeAsync(out, request, CancellationToken::None());
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(
            error.what(),
            "Refusing to serialize 'EchoCmdRequest' to the output stream: only command responses and "
            "notifications may be sent to the client.");
    }
    // The refusal must come before the first byte is written, or the client would get part of a
    // message.
    EXPECT_TRUE(out.empty());
}

TEST_F(CommandPipelineTest, SerializerWritesANotificationAndHonoursACancelledToken) {
    LumiqServerApi::Notification::CameraRemovedNotification removed(
        LumiqServerApi::Notification::CameraRemovedNotification::Fields{1, 77, "body",
                                                                        "kEdsStateEvent_Shutdown", "c1", 3});
    std::string out = "prefix";
    Lumiq::Coord::CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_THROW(pipeline_.Serializer->SerializeAsync(out, removed, cancelled.Token()),
                 Lumiq::Coord::OperationCanceledException);
    EXPECT_EQ(out, "prefix");

    pipeline_.Serializer->SerializeAsync(out, removed, CancellationToken::None());
    // rfind() with position 0 can match at the start alone, so a result of 0 proves that the JSON
    // was appended after `prefix` and did not replace it.
    EXPECT_EQ(out.rfind("prefix{", 0), 0u) << out;
    EXPECT_NE(out.find(R"("Cmd":"notification")"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("ClientId":"c1")"), std::string::npos) << out;
}

}  // namespace
}  // namespace Lumiqhost::Infrastructure::Command::DependencyInjection
