/*
 * Pins the wire format of the echo exchange and of error answers down to the byte. Echo requests
 * are read from text, turned into a response by Answer() and written again, so a change in member
 * order, escaping, defaults or error wording shows up as a different string. The error tests build
 * answers from raw frames or from a request and compare both their fields and their text. The last
 * test uses the shared codec from several threads, each keeping its own result until all are
 * joined.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/json/LumiqJsonContext.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "protocol/response/EchoCmdResponse.hpp"
#include "protocol/response/ErrorMessageResponse.hpp"
#include "protocol/tests/CodecTestSupport.hpp"

namespace LumiqServerApi {
namespace {

using Abstraction::Enum::CmdResultType;
using Abstraction::Enum::CmdType;
using Json::LumiqJsonContext;
using Lumiq::Json::JsonReadException;
using Request::EchoCmdRequest;
using Response::EchoCmdResponse;
using Response::ErrorMessageResponse;

// Returns a null pointer for the JSON text null, so callers check the result before they
// dereference it.
std::shared_ptr<EchoCmdRequest> ReadEcho(std::string_view text) {
    return Codec().Read<std::shared_ptr<EchoCmdRequest>>(text);
}

// Gives the reader's message, so that the table tests can compare the wording and not just the
// fact of a failure.
std::string ReadEchoError(std::string_view text) {
    try {
        ReadEcho(text);
    } catch (const JsonReadException& e) {
        return e.what();
    }
    return "no error";
}

// What the echo handler answers: the request's identity and its text back.
EchoCmdResponse Answer(const EchoCmdRequest& request) {
    // The values are positional: client id, sequence number, result, message, data. The message
    // stays an empty text, which is written as "" and not as null.
    return EchoCmdResponse(
        {request.ClientId(), request.ClientSeqId(), CmdResultType::Ok, "", request.CmdReqData()});
}

TEST(EchoCodecTest, GoldenBytesOfRequestAndResponse) {
    EchoCmdRequest request({"ping", "app-1", 42});
    // The whole text is compared, so the member order is part of the contract. The request begins
    // with CmdReqData, while the response below begins with Type.
    EXPECT_EQ(
        Codec().WriteMessage(request),
        R"({"CmdReqData":"ping","Type":"CommandRequest","ClientId":"app-1","ClientSeqId":42,"Cmd":"echo_cmd"})");
    EXPECT_EQ(
        Codec().WriteMessage(Answer(request)),
        R"({"Type":"CommandResponse","ClientId":"app-1","ClientSeqId":42,"Cmd":"echo_cmd","CmdResult":"Ok",)"
        R"("Message":"","CmdResData":"ping"})");
    // Absent texts are written as null; the constants whatever the object holds.
    EXPECT_EQ(
        Codec().WriteMessage(EchoCmdResponse()),
        R"({"Type":"CommandResponse","ClientId":null,"ClientSeqId":0,"Cmd":"echo_cmd","CmdResult":"Ok",)"
        R"("Message":null,"CmdResData":null})");
}

TEST(EchoCodecTest, EscapesTextsOnTheWay) {
    auto request = ReadEcho(R"({"CmdReqData":"\"'+<\u00e9\n>&`\\","ClientId":"a"})");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->CmdReqData(), "\"'+<\xC3\xA9\n>&`\\");
    EXPECT_EQ(Codec().WriteMessage(Answer(*request)),
              R"({"Type":"CommandResponse","ClientId":"a","ClientSeqId":0,"Cmd":"echo_cmd","CmdResult":"Ok",)"
              R"("Message":"","CmdResData":"\u0022\u0027\u002B\u003C\u00E9\n\u003E\u0026\u0060\\"})");
}

// One input and the request it must produce; name only labels a failure.
struct EchoReadCase {
    const char* name;
    const char* json;
    // std::nullopt stands for a JSON null, which is distinct from an empty text.
    std::optional<std::string> cmdReqData;
    std::optional<std::string> clientId;
    int clientSeqId;
};

TEST(EchoCodecTest, ReadsKeysInAnyCaseLaterDuplicatesAndSkipsTheRest) {
    // Names are matched without regard to case, so "cmdreqdata" counts as a repeat of
    // "CmdReqData": "a" is read first and "b" replaces it. In the same way ClientSeqId goes from 1
    // to 2. When the sequence number is absent, 0 is expected.
    const EchoReadCase cases[] = {
        {"schema keys", R"({"CmdReqData":"x","ClientId":"c","ClientSeqId":3})", "x", "c", 3},
        {"lower case", R"({"cmdreqdata":"x","clientid":"c","clientseqid":3})", "x", "c", 3},
        {"upper case", R"({"CMDREQDATA":"x","CLIENTID":"c","CLIENTSEQID":3})", "x", "c", 3},
        {"no sequence number", R"({"CmdReqData":"","ClientId":""})", "", "", 0},
        {"negative sequence number", R"({"CmdReqData":"x","ClientId":"c","ClientSeqId":-5})", "x", "c", -5},
        {"later value wins",
         R"({"CmdReqData":"a","ClientId":"c","cmdreqdata":"b","ClientSeqId":1,"ClientSeqId":2})", "b", "c",
         2},
        {"null texts", R"({"CmdReqData":null,"ClientId":null})", std::nullopt, std::nullopt, 0},
        {"unknown members, Type and Cmd skipped",
         R"({"Type":"Nonsense","Cmd":7,"Extra":{"a":[1,{"b":null}]},"More":[],"CmdReqData":"x","ClientId":"c"})",
         "x", "c", 0},
    };
    for (const EchoReadCase& c : cases) {
        auto request = ReadEcho(c.json);
        // The fatal check leaves the whole test, not just this case, because the following lines
        // need a valid pointer.
        ASSERT_TRUE(request) << c.name;
        EXPECT_EQ(request->CmdReqData(), c.cmdReqData) << c.name;
        EXPECT_EQ(request->ClientId(), c.clientId) << c.name;
        EXPECT_EQ(request->ClientSeqId(), c.clientSeqId) << c.name;
        // Holds for the case with "Nonsense" and 7 too, because the request supplies both
        // constants itself.
        EXPECT_EQ(request->Type(), Abstraction::Enum::MessageType::CommandRequest);
        EXPECT_EQ(request->Cmd(), CmdType::Echo);
    }
    // A bare null yields no object, and the check for required members does not apply to it.
    EXPECT_EQ(ReadEcho("null"), nullptr);
}

TEST(EchoCodecTest, NullClientIdIsPresentAndAnsweredAsNull) {
    // Required means that the member is present, not that it has a value. The null is kept and
    // goes back as null instead of becoming an empty text.
    auto request = ReadEcho(R"({"CmdReqData":"x","ClientId":null,"ClientSeqId":1})");
    ASSERT_TRUE(request);
    EXPECT_EQ(
        Codec().WriteMessage(Answer(*request)),
        R"({"Type":"CommandResponse","ClientId":null,"ClientSeqId":1,"Cmd":"echo_cmd","CmdResult":"Ok",)"
        R"("Message":"","CmdResData":"x"})");
}

TEST(EchoCodecTest, RequiredMembersAndValueKindErrors) {
    // BytePositionInLine is the zero-based offset of the value's first byte: the text up to and
    // including "ClientSeqId": fills bytes 0 to 46, so the value starts at 47. The path shows the
    // declared name even when the input says clientseqid. 5.0 and 1e1 are refused although they
    // are whole numbers, and 2147483648 is one above the largest Int32.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"CmdReqData":"x"})",
         "JSON deserialization for type 'LumiqServerApi.Request.EchoCmdRequest' was missing required "
         "properties "
         "including: 'ClientId'."},
        {R"({"ClientSeqId":1})",
         "JSON deserialization for type 'LumiqServerApi.Request.EchoCmdRequest' was missing required "
         "properties "
         "including: 'CmdReqData', 'ClientId'."},
        {R"({"CmdReqData":"x","ClientId":"c","ClientSeqId":"5"})",
         "The JSON value could not be converted to Int32. Path: $.ClientSeqId | LineNumber: 0 | "
         "BytePositionInLine: 47."},
        {R"({"CmdReqData":"x","ClientId":"c","ClientSeqId":5.0})",
         "The JSON value could not be converted to Int32. Path: $.ClientSeqId | LineNumber: 0 | "
         "BytePositionInLine: 47."},
        {R"({"CmdReqData":"x","ClientId":"c","clientseqid":2147483648})",
         "The JSON value could not be converted to Int32. Path: $.ClientSeqId | LineNumber: 0 | "
         "BytePositionInLine: 47."},
        {R"({"CmdReqData":"x","ClientId":"c","ClientSeqId":null})",
         "The JSON value could not be converted to Int32. Path: $.ClientSeqId | LineNumber: 0 | "
         "BytePositionInLine: 47."},
        {R"({"CmdReqData":"x","ClientId":"c","ClientSeqId":1e1})",
         "The JSON value could not be converted to Int32. Path: $.ClientSeqId | LineNumber: 0 | "
         "BytePositionInLine: 47."},
        {R"({"CmdReqData":5,"ClientId":"c"})",
         "The JSON value could not be converted to String. Path: $.CmdReqData | LineNumber: 0 | "
         "BytePositionInLine: 14."},
        {R"({"CmdReqData":"x","ClientId":true})",
         "The JSON value could not be converted to String. Path: $.ClientId | LineNumber: 0 | "
         "BytePositionInLine: 29."},
        {R"(["CmdReqData"])",
         "The JSON value could not be converted to LumiqServerApi.Request.EchoCmdRequest. Path: $ | "
         "LineNumber: 0 "
         "| BytePositionInLine: 0."},
    };
    for (const auto& [json, message] : cases) {
        EXPECT_EQ(ReadEchoError(json), message) << json;
    }
    // Even a member that a later occurrence replaces must read.
    EXPECT_NE(ReadEchoError(R"({"CmdReqData":"x","ClientId":"c","ClientSeqId":"1","ClientSeqId":1})"),
              "no error");
}

TEST(EchoCodecTest, MalformedJsonIsRefusedByTheReader) {
    // Sixty-four nested arrays. Placed inside the request object below they make 65 levels, one
    // more than allowed.
    std::string deep = std::string(64, '[') + std::string(64, ']');
    // A comma before the closing brace, a comment between members, and text after the end of the
    // document.
    const char* cases[] = {
        R"({"CmdReqData":"x","ClientId":"c",})",
        R"({"CmdReqData":"x",/*c*/"ClientId":"c"})",
        R"({"CmdReqData":"x","ClientId":"c"} x)",
    };
    for (const char* json : cases) {
        EXPECT_THROW(ReadEcho(json), JsonReadException) << json;
    }
    // 64 levels are allowed (the skipped member is the 2nd level), 65 are not.
    std::string ok =
        R"({"CmdReqData":"x","ClientId":"c","Deep":)" + std::string(63, '[') + std::string(63, ']') + "}";
    // The object is level 1 and the 63 arrays are levels 2 to 64, which just fits. The unknown
    // member is skipped, yet its nesting still counts.
    EXPECT_NO_THROW(ReadEcho(ok));
    std::string tooDeep = R"({"CmdReqData":"x","ClientId":"c","Deep":)" + deep + "}";
    EXPECT_EQ(ReadEchoError(tooDeep),
              "The maximum configured depth of 64 has been exceeded. Cannot read next JSON array.");
}

TEST(ErrorResponseTest, HelloIsAnsweredAs9961WithItsMemberOrder) {
    // "hello" is no JSON, so there is no identity to take over: the client id becomes "UNKNOWN",
    // the sequence number -1 and the command ERROR. The quotes around the frame are escaped in the
    // written text.
    ErrorMessageResponse response = ErrorMessageResponse::UnknownCommand("hello");
    EXPECT_EQ(Codec().WriteMessage(response),
              R"({"ClientId":"UNKNOWN","ErrNo":9961,"Error":"Received unknown command: \u0027hello\u0027",)"
              R"("Type":"CommandResponse","ClientSeqId":-1,"Cmd":"ERROR","CmdResult":"Error",)"
              R"("Message":"Received unknown command"})");
}

// A raw frame and the identity that the error answer must carry for it.
struct UnknownCommandCase {
    const char* frame;
    std::optional<std::string> clientId;
    int clientSeqId;
    CmdType cmd;
};

TEST(ErrorResponseTest, UnknownCommandTakesIdentityFromTheFrameWhereItCan) {
    // Each identity member falls back on its own: the frame with "echo_cmd", a null client id and
    // a number beyond Int32 still keeps CmdType::Echo. Matching is stricter than in the codec:
    // "clientid" is not found, " echo_cmd" is not trimmed, and the number 8 is not taken as
    // take_cmd. An empty client id is kept. Text after the object spoils the whole frame, so even
    // its valid ClientId is dropped.
    const UnknownCommandCase cases[] = {
        {"hello", "UNKNOWN", -1, CmdType::Error},
        {"", "UNKNOWN", -1, CmdType::Error},
        {R"(["ClientId"])", "UNKNOWN", -1, CmdType::Error},
        {R"({"Type":"CommandRequest","Cmd":"take_cmd","ClientId":"app","ClientSeqId":7})", "app", 7,
         CmdType::Take},
        {R"({"Cmd":"TAKE_CMD","ClientId":"app","ClientSeqId":-3})", "app", -3, CmdType::Error},
        {R"({"Cmd":"UNKNOWN","ClientId":""})", "", -1, CmdType::Error},
        {R"({"Cmd":"Take","clientid":"app"})", "UNKNOWN", -1, CmdType::Error},
        {R"({"Cmd":8,"ClientId":5,"ClientSeqId":"7"})", "UNKNOWN", -1, CmdType::Error},
        {R"({"Cmd":"echo_cmd","ClientId":null,"ClientSeqId":2147483648})", "UNKNOWN", -1, CmdType::Echo},
        {R"({"Cmd":" echo_cmd","ClientSeqId":1.0})", "UNKNOWN", -1, CmdType::Error},
        {R"({"Cmd":"notification","ClientId":"a","ClientSeqId":0} trailing)", "UNKNOWN", -1, CmdType::Error},
    };
    for (const UnknownCommandCase& c : cases) {
        ErrorMessageResponse r = ErrorMessageResponse::UnknownCommand(c.frame);
        EXPECT_EQ(r.ClientId(), c.clientId) << c.frame;
        EXPECT_EQ(r.ClientSeqId(), c.clientSeqId) << c.frame;
        EXPECT_EQ(r.Cmd(), c.cmd) << c.frame;
        EXPECT_EQ(r.ErrNo(), 9961);
        // Error repeats the frame unchanged, while Message stays the same fixed text whatever came
        // in.
        EXPECT_EQ(r.Error(), "Received unknown command: '" + std::string(c.frame) + "'");
        EXPECT_EQ(r.Message(), "Received unknown command");
        EXPECT_EQ(r.CmdResult(), CmdResultType::Error);
    }
    // A frame that is not UTF-8 still gets its answer; the text is written with U+FFFD.
    EXPECT_NE(Codec()
                  .WriteMessage(ErrorMessageResponse::UnknownCommand("a\xFF"))
                  .find(R"("Error":"Received unknown command: \u0027a\uFFFD\u0027")"),
              std::string::npos);
}

TEST(ErrorResponseTest, TimeOutAndExceptionAnswersCarryTheRequestIdentity) {
    EchoCmdRequest request({"", "app", -9});
    // The second argument is the elapsed time in milliseconds and appears as such in the text:
    // 40012 gives "40012ms". Error and Message are the same here, unlike in the answer to an
    // unknown command.
    ErrorMessageResponse timedOut = ErrorMessageResponse::TimedOut(request, 40012);
    EXPECT_EQ(
        Codec().WriteMessage(timedOut),
        R"({"ClientId":"app","ErrNo":500,"Error":"Command timed out after 40012ms","Type":"CommandResponse",)"
        R"("ClientSeqId":-9,"Cmd":"echo_cmd","CmdResult":"Error","Message":"Command timed out after 40012ms"})");
    // Shares number 500 with the time-out, so a client can tell the two apart only by their text.
    ErrorMessageResponse failed = ErrorMessageResponse::CommandFailed(request, "boom");
    EXPECT_EQ(failed.Error(), "Error while processing command. Exception: boom");
    EXPECT_EQ(failed.Message(), failed.Error());
    EXPECT_EQ(failed.ErrNo(), 500);
}

TEST(ErrorResponseTest, DefaultsRecordBehaviourAndReading) {
    // A default-made response starts with CmdType::Error, whereas one that is read without "Cmd"
    // ends up with 0, written as "UNKNOWN". The two must not be taken for equal.
    ErrorMessageResponse made;
    EXPECT_EQ(made.Cmd(), CmdType::Error);
    EXPECT_EQ(
        Codec().WriteMessage(made),
        R"({"ClientId":null,"ErrNo":0,"Error":null,"Type":"CommandResponse","ClientSeqId":0,"Cmd":"ERROR",)"
        R"("CmdResult":"Error","Message":null})");
    // A read response without "Cmd" holds the zero value; "CmdResult" is not read.
    auto read = Codec().Read<std::shared_ptr<ErrorMessageResponse>>(
        R"({"ClientId":"a","Error":"e","Message":"m","CmdResult":"Ok"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<int>(read->Cmd()), 0);
    EXPECT_EQ(read->CmdResult(), CmdResultType::Error);
    EXPECT_EQ(
        Codec().WriteMessage(*read),
        R"({"ClientId":"a","ErrNo":0,"Error":"e","Type":"CommandResponse","ClientSeqId":0,"Cmd":"UNKNOWN",)"
        R"("CmdResult":"Error","Message":"m"})");

    // The order is client id, error number, error, sequence number, command, message. ToString()
    // prints the value's name, Take, and not the wire text take_cmd.
    ErrorMessageResponse take({"c", 500, "x", 4, CmdType::Take, "x"});
    EXPECT_EQ(take.ToString(),
              "ErrorMessageResponse { ClientId = c, ErrNo = 500, Error = x, Type = CommandResponse, "
              "ClientSeqId = 4, "
              "Cmd = Take, CmdResult = Error, Message = x }");
    // With() hands the callback the fields of a copy, so take itself keeps its message.
    ErrorMessageResponse copy = take.With([](auto& f) { f.Message = "changed"; });
    EXPECT_EQ(copy.Message(), "changed");
    EXPECT_EQ(take.Message(), "x");
    EXPECT_FALSE(copy == take);
    // Setting the message back makes the two equal again, which shows that equality goes by values
    // and not by identity.
    EXPECT_TRUE(copy.With([](auto& f) { f.Message = "x"; }) == take);
    EXPECT_FALSE(take.With([](auto& f) { f.ClientId = std::nullopt; }) == take);
    // Absent texts print as nothing, and a command number without a name prints as the number,
    // here 99.
    EXPECT_EQ(
        ErrorMessageResponse({std::nullopt, 1, std::nullopt, 0, static_cast<CmdType>(99), ""}).ToString(),
        "ErrorMessageResponse { ClientId = , ErrNo = 1, Error = , Type = CommandResponse, ClientSeqId = 0, "
        "Cmd = 99, CmdResult = Error, Message =  }");
}

}  // namespace
}  // namespace LumiqServerApi

namespace LumiqServerApi {
namespace {

TEST(EchoCodecTest, SharedCodecServesManyThreadsAtOnce) {
    // Each thread reads and writes through the shared instance, first use included.
    std::vector<std::thread> threads;
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own element without a lock.
    std::vector<std::string> results(4);
    for (std::size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop goes on changing it; results may be captured by
        // reference because the threads are joined before it goes out of scope.
        threads.emplace_back([&results, t] {
            std::string last;
            for (int i = 0; i < 200; ++i) {
                std::string text = R"({"CmdReqData":"é)" + std::to_string(t) +
                                   R"(","ClientId":"c","ClientSeqId":)" + std::to_string(i) + "}";
                // An exception that left this lambda would end the whole test process, since
                // nothing on the thread catches it.
                auto request = LumiqJsonContext::Default().Read<std::shared_ptr<EchoCmdRequest>>(text);
                last = LumiqJsonContext::Default().WriteMessage(Answer(*request));
            }
            results[t] = last;
        });
    }
    // Joining comes before the results are read, because it makes the threads' writes visible
    // here.
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < results.size(); ++t) {
        EXPECT_EQ(results[t],
                  R"({"Type":"CommandResponse","ClientId":"c","ClientSeqId":199,"Cmd":"echo_cmd",)"
                  R"("CmdResult":"Ok","Message":"","CmdResData":"\u00E9)" +
                      std::to_string(t) + R"("})");
    }
}

}  // namespace
}  // namespace LumiqServerApi
