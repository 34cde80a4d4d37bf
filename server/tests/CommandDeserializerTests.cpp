/*
 * Checks how a JSON text becomes a typed request, and how a text that is not a command is answered
 * with an error response. Two tables of rows drive parameterised tests through one fixture, whose
 * deserializer is built with the generated parsers. Plain tests add what the rows do not hold: the
 * member values of a request, the path and text of a read error, and the mapping from command
 * texts to CmdType.
 */
#include "server/Infrastructure/Command/CommandDeserializer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/json/JsonReader.hpp"
#include "protocol/abstraction/enum/CmdType.hpp"
#include "protocol/request/EchoCmdRequest.hpp"
#include "server/Command/Parser/GeneratedParsers.hpp"
#include "server/Infrastructure/Command/MessageTypeNames.hpp"
#include "server/Infrastructure/Command/StringExtensions.hpp"
#include "testing/CapturedLog.hpp"

namespace Lumiqhost::Infrastructure::Command {
namespace {

using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Abstraction::Enum::CmdType;

class CommandDeserializerTest : public testing::Test {
  protected:
    // Declared before the deserializer, whose initialiser takes the log factory; members are built
    // in declaration order.
    Lumiq::Testing::CapturedLog log_;
    CommandDeserializer deserializer_{
        Lumiqhost::Command::Parser::GeneratedParsers::AddGeneratedParsers(log_.Factory())};
};

// Request means a true return and a message, NotACommand a false return with the pointer left
// null, and Throws a JsonReadException. A text can therefore be refused without an exception.
enum class Outcome { Request, NotACommand, Throws };

struct DeserializeCase {
    const char* name;
    std::string text;
    Outcome outcome;
    const char* requestType = "";  // short name, for Outcome::Request
};

// Builds an echo_cmd object from raw member text, so a row can misspell a key, give a value the
// wrong JSON type or leave Type out. An empty typeMember drops its comma too: Echo("") starts with
// {"Cmd":"echo_cmd","ClientId":"c1". The cmdMember must not be empty, because the text after it
// begins with a comma.
std::string Echo(const std::string& typeMember, const std::string& cmdMember = R"("Cmd":"echo_cmd")") {
    std::string text = "{";
    if (!typeMember.empty()) {
        text += typeMember + ",";
    }
    return text + cmdMember + R"(,"ClientId":"c1","ClientSeqId":3,"CmdReqData":"x"})";
}

// A bare member without braces or commas around it; the rows place it after a trailing comma and
// close the object themselves.
const char kCamera[] = R"("Camera":{"CameraId":0,"ServiceId":1})";

// Type passes as the exact name, as the text "1" and with blanks around it, but a JSON number
// throws. Cmd must be the exact wire text, so ECHO_CMD and Echo are refused. Missing or null Type
// and a null Cmd are refusals, not errors, while a known command without its ClientId throws. In
// CmdGivenTwiceLaterWins the ERROR sits in typeMember, so the default echo_cmd follows as the
// second Cmd and decides.
const DeserializeCase kDeserializeCases[] = {
    {"EchoRequest", Echo(R"("Type":"CommandRequest")"), Outcome::Request, "EchoCmdRequest"},
    {"TypeAsNumberText", Echo(R"("Type":"1")"), Outcome::Request, "EchoCmdRequest"},
    {"TypeWithBlanksAround", Echo(R"("Type":" CommandRequest ")"), Outcome::Request, "EchoCmdRequest"},
    {"TypeInLowerCase", Echo(R"("Type":"commandrequest")"), Outcome::NotACommand},
    {"TypeIsResponse", Echo(R"("Type":"CommandResponse")"), Outcome::NotACommand},
    {"TypeNumberTwo", Echo(R"("Type":"2")"), Outcome::NotACommand},
    {"TypeAsJsonNumber", Echo(R"("Type":1)"), Outcome::Throws},
    {"TypeNull", Echo(R"("Type":null)"), Outcome::NotACommand},
    {"WithoutType", Echo(""), Outcome::NotACommand},
    {"TypeKeyInLowerCase", Echo(R"("type":"CommandRequest")"), Outcome::NotACommand},
    {"CmdInUpperCase", Echo(R"("Type":"CommandRequest")", R"("Cmd":"ECHO_CMD")"), Outcome::NotACommand},
    {"CmdError", Echo(R"("Type":"CommandRequest")", R"("Cmd":"ERROR")"), Outcome::NotACommand},
    {"CmdNotification", Echo(R"("Type":"CommandRequest")", R"("Cmd":"notification")"), Outcome::NotACommand},
    {"CmdUnknown", Echo(R"("Type":"CommandRequest")", R"("Cmd":"UNKNOWN")"), Outcome::NotACommand},
    {"CmdValueName", Echo(R"("Type":"CommandRequest")", R"("Cmd":"Echo")"), Outcome::NotACommand},
    {"CmdNull", Echo(R"("Type":"CommandRequest")", R"("Cmd":null)"), Outcome::NotACommand},
    {"CmdKeyInLowerCase", Echo(R"("Type":"CommandRequest")", R"("cmd":"echo_cmd")"), Outcome::NotACommand},
    {"CmdAsJsonNumber", Echo(R"("Type":"CommandRequest")", R"("Cmd":2)"), Outcome::Throws},
    {"CmdGivenTwiceLaterWins", Echo(R"("Type":"CommandRequest","Cmd":"ERROR")"), Outcome::Request,
     "EchoCmdRequest"},
    {"JsonArray", R"([{"Type":"CommandRequest","Cmd":"echo_cmd"}])", Outcome::NotACommand},
    {"JsonString", R"("echo_cmd")", Outcome::NotACommand},
    {"NotJson", "hello", Outcome::Throws},
    {"EchoMissingClientId", R"({"Type":"CommandRequest","Cmd":"echo_cmd","CmdReqData":"x"})",
     Outcome::Throws},
    {"TakeRequest",
     std::string(R"({"Type":"CommandRequest","Cmd":"take_cmd","ClientId":"c","CmdReqData":"",)") + kCamera +
         "}",
     Outcome::Request, "TakeCmdRequest"},
    {"TakeWithoutType", std::string(R"({"Cmd":"take_cmd","ClientId":"c","CmdReqData":"",)") + kCamera + "}",
     Outcome::NotACommand},
    {"SetFocusRequest",
     std::string(R"({"Type":"CommandRequest","Cmd":"set","Key":"focus","ClientId":"c","CmdReqData":"",)") +
         kCamera + "}",
     Outcome::Request, "SetFocusRequest"},
};

class CommandDeserializerTableTest : public CommandDeserializerTest,
                                     public testing::WithParamInterface<DeserializeCase> {};

TEST_P(CommandDeserializerTableTest, DeserializesOrRefuses) {
    const DeserializeCase& row = GetParam();
    std::shared_ptr<const IMessage> request;
    switch (row.outcome) {
        case Outcome::Request:
            ASSERT_TRUE(deserializer_.TryDeserialize(row.text, request));
            // Fatal on null, because the next line dereferences the pointer.
            ASSERT_NE(request, nullptr);
            EXPECT_EQ(MessageTypeNames::ShortName(*request), row.requestType);
            break;
        case Outcome::NotACommand:
            EXPECT_FALSE(deserializer_.TryDeserialize(row.text, request));
            // The pointer started out null, so this shows that a refusal leaves no message behind.
            EXPECT_EQ(request, nullptr);
            break;
        case Outcome::Throws:
            EXPECT_THROW(deserializer_.TryDeserialize(row.text, request), Lumiq::Json::JsonReadException);
            break;
    }
}

// GoogleTest needs parameter names that are unique and made of letters and digits, so a new row
// must have such a name.
INSTANTIATE_TEST_SUITE_P(Cases, CommandDeserializerTableTest, testing::ValuesIn(kDeserializeCases),
                         [](const testing::TestParamInfo<DeserializeCase>& info) { return info.param.name; });

TEST_F(CommandDeserializerTest, ReadRequestCarriesTheMembersOfTheText) {
    std::shared_ptr<const IMessage> request;
    ASSERT_TRUE(deserializer_.TryDeserialize(Echo(R"("Type":"CommandRequest")"), request));
    // The cast confirms the concrete type and gives access to its members; the expected values are
    // the ones Echo writes.
    const auto* echo = dynamic_cast<const LumiqServerApi::Request::EchoCmdRequest*>(request.get());
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->ClientId(), "c1");
    EXPECT_EQ(echo->ClientSeqId(), 3);
    EXPECT_EQ(echo->CmdReqData(), "x");
}

TEST_F(CommandDeserializerTest, NonStringCmdNamesTheMemberInTheError) {
    std::shared_ptr<const IMessage> request;
    // Written with try and catch because the members of the exception are checked, which
    // EXPECT_THROW alone does not allow. FAIL covers a call that returns normally.
    try {
        deserializer_.TryDeserialize(Echo(R"("Type":"CommandRequest")", R"("Cmd":2)"), request);
        FAIL() << "no error";
    } catch (const Lumiq::Json::JsonReadException& error) {
        EXPECT_EQ(error.Path(), "$.Cmd");
        // Looks just for the quoted kind of the value that was found, so the rest of the wording
        // may change.
        EXPECT_NE(std::string(error.what()).find("'Number'"), std::string::npos) << error.what();
    }
}

struct ErrorResponseCase {
    const char* name;
    std::string text;
    const char* clientId;
    int clientSeqId;
    CmdType cmd;
};

// Each member falls back on its own: a ClientId of 5 becomes UNKNOWN, while ClientSeqId 4 and Take
// from the same text survive. The fallbacks are UNKNOWN, -1 and CmdType::Error, and text that is
// not a JSON object gets all three. The text notification keeps its own type here, although
// TryDeserialize refuses it as a command.
const ErrorResponseCase kErrorResponseCases[] = {
    {"NotJson", "hello", "UNKNOWN", -1, CmdType::Error},
    {"TakeWithoutType", R"({"Cmd":"take_cmd","ClientId":"A","ClientSeqId":4})", "A", 4, CmdType::Take},
    {"ClientSeqIdAsText", R"({"Cmd":"take_cmd","ClientId":"A","ClientSeqId":"4"})", "A", -1, CmdType::Take},
    {"ClientIdAsNumber", R"({"Cmd":"take_cmd","ClientId":5,"ClientSeqId":4})", "UNKNOWN", 4, CmdType::Take},
    {"CmdInUpperCase", R"({"Cmd":"TAKE_CMD","ClientId":"A"})", "A", -1, CmdType::Error},
    {"CmdUnknown", R"({"Cmd":"UNKNOWN","ClientId":"A"})", "A", -1, CmdType::Error},
    {"CmdNotification", R"({"Cmd":"notification"})", "UNKNOWN", -1, CmdType::Notification},
    {"JsonArray", R"([1,2])", "UNKNOWN", -1, CmdType::Error},
};

class ErrorResponseTableTest : public CommandDeserializerTest,
                               public testing::WithParamInterface<ErrorResponseCase> {};

TEST_P(ErrorResponseTableTest, AnswersWithTheUnknownCommandResponse) {
    const ErrorResponseCase& row = GetParam();
    auto response = deserializer_.DeserializeAsErrorResponse(row.text, "Received unknown command");
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->ClientId(), row.clientId);
    EXPECT_EQ(response->ClientSeqId(), row.clientSeqId);
    EXPECT_EQ(response->Cmd(), row.cmd);
    EXPECT_EQ(response->ErrNo(), 9961);
    // Error quotes the whole received text after the prefix, as in Received unknown command:
    // 'hello', while Message holds the prefix alone.
    EXPECT_EQ(response->Error(), "Received unknown command: '" + row.text + "'");
    EXPECT_EQ(response->Message(), "Received unknown command");
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorResponseTableTest, testing::ValuesIn(kErrorResponseCases),
                         [](const testing::TestParamInfo<ErrorResponseCase>& info) {
                             return info.param.name;
                         });

TEST(StringExtensionsTest, CommandNameTableHoldsTheTwentySixTextsButNotUnknown) {
    int found = 0;
    for (const auto& entry : Lumiq::Json::JsonEnumTraits<CmdType>::kEntries) {
        // The entry with value 0 has a text in the table, but looking that text up must find
        // nothing. It is left out of the count.
        if (entry.value == static_cast<CmdType>(0)) {
            EXPECT_FALSE(StringExtensions::TryGetCmdType(entry.wireText)) << entry.wireText;
            continue;
        }
        EXPECT_EQ(StringExtensions::TryGetCmdType(entry.wireText), entry.value) << entry.wireText;
        ++found;
    }
    // Fails when a command is added to or removed from the table, so this number has to change
    // along with it.
    EXPECT_EQ(found, 26);
    // A missing text, UNKNOWN and the enumerator's own name Take all end as Error; the wire text
    // take_cmd resolves.
    EXPECT_EQ(StringExtensions::StrToCmdTypeOrError(std::nullopt), CmdType::Error);
    EXPECT_EQ(StringExtensions::StrToCmdTypeOrError("UNKNOWN"), CmdType::Error);
    EXPECT_EQ(StringExtensions::StrToCmdTypeOrError("Take"), CmdType::Error);
    EXPECT_EQ(StringExtensions::StrToCmdTypeOrError("take_cmd"), CmdType::Take);
}

}  // namespace
}  // namespace Lumiqhost::Infrastructure::Command
