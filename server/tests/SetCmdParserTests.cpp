/*
 * Feeds `set` command texts to the deserializer with the generated parsers registered and checks
 * how the `Key` member decides the result. A table row supplies the members that vary, and the
 * test wraps them in a fixed head and tail. It then follows one of three paths: a request of the
 * expected type, a refusal with one logged error, or an exception that reaches the caller. The
 * captured log tells a quiet success from a refusal.
 */
#include "server/Command/Parser/SetCmdParser.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "server/Command/Parser/GeneratedParsers.hpp"
#include "server/Infrastructure/Command/CommandDeserializer.hpp"
#include "server/Infrastructure/Command/MessageTypeNames.hpp"
#include "testing/CapturedLog.hpp"

namespace Lumiqhost::Command::Parser {
namespace {

using Lumiq::Log::LogLevel;
using LumiqServerApi::Abstraction::IMessage;

enum class Outcome { Request, Refused, Throws };

struct SetCase {
    const char* name;
    std::string members;  // the members after "Cmd":"set"
    Outcome outcome;
    const char* expected;  // request short name, the Error line, or the error text
};

// Starts with a comma because it is joined straight after a row's members, so a row needs at least
// one member and no trailing comma: `"Key":"focus"` becomes `"Key":"focus","ClientId":"c",...`.
const char kTail[] = R"(,"ClientId":"c","CmdReqData":"","Camera":{"CameraId":0,"ServiceId":1})";

// A key is accepted by its exact-case name or by number, even as padded text: `" 1 "` selects the
// same request as `lv_focus`. An unknown name is refused, but 7 passes as a number and fails only
// when a request must be chosen for it, hence the throw.
const SetCase kSetCases[] = {
    {"Focus", R"("Key":"focus")", Outcome::Request, "SetFocusRequest"},
    {"LvFocus", R"("Key":"lv_focus")", Outcome::Request, "SetLvFocusRequest"},
    {"LvPosition", R"("Key":"lv_position","VX1":0.25,"VY1":0.75)", Outcome::Request, "SetLvPositionRequest"},
    {"KeyAsNumber", R"("Key":2)", Outcome::Request, "SetFocusRequest"},
    {"KeyAsNumberText", R"("Key":" 1 ")", Outcome::Request, "SetLvFocusRequest"},
    {"LvPositionWithoutVY1", R"("Key":"lv_position","VX1":0.25)", Outcome::Throws,
     "JSON deserialization for type 'LumiqServerApi.Request.SetLvPositionRequest' was missing required "
     "properties including: 'VY1'."},
    {"WithoutKey", R"("VStr":"auto")", Outcome::Refused, "Set command is missing 'Key' property."},
    {"KeyNull", R"("Key":null)", Outcome::Refused, "Set command is missing 'Key' property."},
    {"KeyInLowerCase", R"("key":"focus")", Outcome::Refused, "Set command is missing 'Key' property."},
    {"KeyZoom", R"("Key":"zoom")", Outcome::Refused,
     R"(Failed to deserialize 'Key' property value '"zoom"' to SetKey enum.)"},
    {"KeyInUpperCase", R"("Key":"FOCUS")", Outcome::Refused,
     R"(Failed to deserialize 'Key' property value '"FOCUS"' to SetKey enum.)"},
    {"KeyObject", R"("Key":{"a":1})", Outcome::Refused,
     R"(Failed to deserialize 'Key' property value '{"a":1}' to SetKey enum.)"},
    {"KeySeven", R"("Key":7)", Outcome::Throws, "Unsupported SetKey value: 7"},
};

class SetCmdParserTest : public testing::TestWithParam<SetCase> {
  protected:
    // Must stay above deserializer_, whose initialiser uses this log's factory: members are built
    // in declaration order.
    Lumiq::Testing::CapturedLog log_;
    Infrastructure::Command::CommandDeserializer deserializer_{
        GeneratedParsers::AddGeneratedParsers(log_.Factory())};
};

TEST_P(SetCmdParserTest, KeyChoosesTheRequest) {
    const SetCase& row = GetParam();
    const std::string text = R"({"Type":"CommandRequest","Cmd":"set",)" + row.members + kTail + "}";
    std::shared_ptr<const IMessage> request;
    switch (row.outcome) {
        case Outcome::Request:
            ASSERT_TRUE(deserializer_.TryDeserialize(text, request));
            EXPECT_EQ(Infrastructure::Command::MessageTypeNames::ShortName(*request), row.expected);
            EXPECT_TRUE(log_.Lines().empty());
            break;
        case Outcome::Refused:
            EXPECT_FALSE(deserializer_.TryDeserialize(text, request));
            EXPECT_EQ(request, nullptr);
            // Comparing the whole list means a second logged line fails the row too.
            EXPECT_EQ(log_.Lines(),
                      (std::vector<Lumiq::Testing::CapturedLine>{{LogLevel::Error, row.expected, false}}));
            EXPECT_EQ(log_.Sink().Events().at(0).SourceContext(), SetCmdParser::kSourceContext);
            break;
        case Outcome::Throws:
            try {
                deserializer_.TryDeserialize(text, request);
                // Reached only when nothing was thrown; without it such a row would pass
                // unchecked.
                FAIL() << "no error";
            } catch (const std::exception& error) {
                EXPECT_EQ(std::string(error.what()), row.expected);
            }
            break;
    }
}

// Row names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, SetCmdParserTest, testing::ValuesIn(kSetCases),
                         [](const testing::TestParamInfo<SetCase>& info) { return info.param.name; });

}  // namespace
}  // namespace Lumiqhost::Command::Parser
