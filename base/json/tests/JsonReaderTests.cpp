#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "base/json/JsonReader.hpp"

namespace Lumiq::Json {
namespace {

std::string Nested(int depth, char open, char close) {
    return std::string(static_cast<std::size_t>(depth), open) +
           std::string(static_cast<std::size_t>(depth), close);
}

TEST(JsonReaderTest, KeepsMemberOrderDuplicatesOffsetsAndRawNumbers) {
    const std::string text = R"({"b": 1.50, "a":[true,null,"x"], "b" :-0e1})";
    JsonValue root = ParseJson(text);
    ASSERT_TRUE(root.IsObject());
    const auto& members = root.Members();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].Name(), "b");
    EXPECT_EQ(members[1].Name(), "a");
    EXPECT_EQ(members[2].Name(), "b");
    EXPECT_EQ(members[0].Value().RawNumber(), "1.50");
    EXPECT_EQ(members[2].Value().RawNumber(), "-0e1");
    // Find gives the last occurrence; every value knows where it starts.
    EXPECT_EQ(root.Find("b")->RawNumber(), "-0e1");
    EXPECT_EQ(root.Find("B"), nullptr);
    EXPECT_EQ(root.FindIgnoreCase("B")->RawNumber(), "-0e1");
    EXPECT_EQ(root.Offset(), 0u);
    EXPECT_EQ(members[0].Value().Offset(), text.find("1.50"));
    const auto& items = members[1].Value().Items();
    EXPECT_EQ(members[1].Value().Offset(), text.find('['));
    EXPECT_EQ(items[0].Offset(), text.find("true"));
    EXPECT_EQ(items[1].Offset(), text.find("null"));
    EXPECT_EQ(items[2].Offset(), text.find("\"x\""));
    EXPECT_EQ(members[2].Value().Offset(), text.find("-0e1"));
}

// Every value's offset is where it starts in the input, also after keys and texts whose escapes
// (quotes, backslashes, \u forms) make them shorter once decoded, and after comments.
TEST(JsonReaderTest, OffsetsFollowTheInputAfterEscapedTextsAndComments) {
    const std::string text =
        "{\"k\\\"ey\" : \"v\\\\\", \"\\u0041\\\\\":[ \"\\\"\" ,7 /* c */, \"x\\u00e9\"],\n"
        "  \"n\": // line\n {\"\\\\\":false}}";
    JsonReadOptions options;
    options.allowComments = true;
    JsonValue root = ParseJson(text, options);
    const auto& members = root.Members();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].Name(), "k\"ey");
    EXPECT_EQ(members[0].Value().GetString(), "v\\");
    EXPECT_EQ(members[0].Value().Offset(), text.find("\"v"));
    EXPECT_EQ(members[1].Name(), "A\\");
    const JsonValue& array = members[1].Value();
    EXPECT_EQ(array.Offset(), text.find('['));
    ASSERT_EQ(array.Items().size(), 3u);
    EXPECT_EQ(array.Items()[0].GetString(), "\"");
    EXPECT_EQ(array.Items()[0].Offset(), text.find("\"\\\"\""));
    EXPECT_EQ(array.Items()[1].Offset(), text.find('7'));
    EXPECT_EQ(array.Items()[2].Offset(), text.find("\"x"));
    const JsonValue& inner = members[2].Value();
    EXPECT_EQ(inner.Offset(), text.rfind('{'));
    EXPECT_EQ(inner.Members()[0].Name(), "\\");
    EXPECT_EQ(inner.Members()[0].Value().Offset(), text.find("false"));
}

TEST(JsonReaderTest, ResolvesEscapesAndSurrogatePairs) {
    JsonValue v = ParseJson(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\uD83D\uDE00"])");
    EXPECT_EQ(v.Items()[0].GetString(), "a\"\\/\b\f\n\r\t");
    EXPECT_EQ(v.Items()[1].GetString(), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(JsonReaderTest, DepthLimitAllowsSixtyFourLevelsNotSixtyFive) {
    for (auto [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
        auto nest = [open = open](int depth) {
            if (open == '[') {
                return Nested(depth, '[', ']');
            }
            std::string s;
            for (int i = 0; i < depth - 1; ++i) {
                s += "{\"a\":";
            }
            return s + "{}" + std::string(static_cast<std::size_t>(depth - 1), '}');
        };
        EXPECT_NO_THROW(ParseJson(nest(64))) << open;
        try {
            ParseJson(nest(65));
            ADD_FAILURE() << "depth 65 accepted for " << open;
        } catch (const JsonReadException& e) {
            EXPECT_NE(std::string(e.what()).find("The maximum configured depth of 64 has been exceeded."),
                      std::string::npos)
                << e.what();
            EXPECT_EQ(e.BytePositionInLine(), open == '[' ? 64u : 64u * 5u);
        }
    }
    JsonReadOptions deeper;
    deeper.maxDepth = 100;
    EXPECT_NO_THROW(ParseJson(Nested(100, '[', ']'), deeper));
}

struct SyntaxCase {
    const char* text;
    bool comments;
    bool trailingCommas;
    bool accepted;
    const char* messageStart;  // for refused input; nullptr: any message
};

class JsonReaderSyntaxTest : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(JsonReaderSyntaxTest, AcceptsOrRefuses) {
    const SyntaxCase& c = GetParam();
    JsonReadOptions options;
    options.allowComments = c.comments;
    options.allowTrailingCommas = c.trailingCommas;
    if (c.accepted) {
        EXPECT_NO_THROW(ParseJson(c.text, options)) << c.text;
        return;
    }
    try {
        ParseJson(c.text, options);
        ADD_FAILURE() << "accepted: " << c.text;
    } catch (const JsonReadException& e) {
        if (c.messageStart != nullptr) {
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderSyntaxTest,
    ::testing::Values(
        SyntaxCase{
            R"({"a":1,})", false, false, false,
            "The JSON object contains a trailing comma at the end which is not supported in this mode."},
        SyntaxCase{"[1, 2 , ]", false, false, false, "The JSON array contains a trailing comma at the end"},
        SyntaxCase{R"({"a":1,})", false, true, true, nullptr},
        SyntaxCase{"[1,2,]", false, true, true, nullptr},
        SyntaxCase{"{\"a\":1 // note\n}", false, false, false, "The JSON text contains a comment"},
        SyntaxCase{"/* c */ [1]", false, false, false, "The JSON text contains a comment"},
        SyntaxCase{"{\"a\":1 // note\n}", true, false, true, nullptr},
        SyntaxCase{"/* c */ [1, /* d */ 2] // end", true, false, true, nullptr},
        SyntaxCase{"[1] /* open", true, false, false, nullptr},
        SyntaxCase{"{\"a\":1, /*x*/ }", true, true, true, nullptr},
        SyntaxCase{"", false, false, false, nullptr}, SyntaxCase{"   ", false, false, false, nullptr},
        SyntaxCase{" [1] \r\n\t", false, false, true, nullptr},
        SyntaxCase{"[1] x", false, false, false, nullptr}, SyntaxCase{"[1][2]", false, false, false, nullptr},
        SyntaxCase{"12 3", false, false, false, nullptr}, SyntaxCase{"NaN", false, false, false, nullptr},
        SyntaxCase{"[01]", false, false, false, nullptr}, SyntaxCase{"{'a':1}", false, false, false, nullptr},
        SyntaxCase{"[\"tab\there\"]", false, false, false, nullptr},
        // Text must be valid UTF-8: bad lead, overlong, encoded surrogate, truncated.
        SyntaxCase{"[\"\xFF\"]", false, false, false, nullptr},
        SyntaxCase{"[\"\xC0\x80\"]", false, false, false, nullptr},
        SyntaxCase{"[\"\xED\xA0\x80\"]", false, false, false, nullptr},
        SyntaxCase{"[\"\xE2\x82\"]", false, false, false, nullptr},
        SyntaxCase{"[\"\xE2\x82\xAC\"]", false, false, true, nullptr},
        // Lone surrogate escapes are refused too.
        SyntaxCase{R"(["\uDC00"])", false, false, false, nullptr},
        SyntaxCase{R"(["\uD800"])", false, false, false, nullptr},
        SyntaxCase{R"({"\uDC00":1})", false, false, false, nullptr}));

// Numbers beyond the range of a double are still JSON numbers: they keep their text
// and their place, and the rest of the document reads as usual.
TEST(JsonReaderTest, NumbersBeyondDoubleRangeAreKept) {
    const std::string huge = "1" + std::string(400, '0');
    const std::string text =
        "{\"a\": 1e400, \"b\":[-2.5E+999 ,\"1e400\", " + huge + "],\n \"c\" : 7, \"d\":0.1e-400}";
    JsonValue root = ParseJson(text);
    const auto& members = root.Members();
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].Value().RawNumber(), "1e400");
    EXPECT_EQ(members[0].Value().Offset(), text.find("1e400"));
    const auto& items = members[1].Value().Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].RawNumber(), "-2.5E+999");
    EXPECT_EQ(items[1].GetString(), "1e400");
    EXPECT_EQ(items[2].RawNumber(), huge);
    EXPECT_EQ(items[2].Offset(), text.find(huge));
    EXPECT_EQ(members[2].Value().RawNumber(), "7");
    EXPECT_EQ(members[2].Value().Offset(), text.find('7'));
    EXPECT_EQ(members[3].Value().RawNumber(), "0.1e-400");
    // As the root, with comments allowed, and still refused where the syntax is wrong.
    EXPECT_EQ(ParseJson(" 9e999 ").RawNumber(), "9e999");
    JsonReadOptions comments;
    comments.allowComments = true;
    EXPECT_EQ(ParseJson("/* \"x 1e999 */ [1e999] // 2e999", comments).Items()[0].RawNumber(), "1e999");
    for (const char* bad : {"[1e400 2]", "[1e400x]", "[1e400,]", "{\"a\":1e400", "[1e400] 1", "[1e400.5]"}) {
        EXPECT_THROW(ParseJson(bad), JsonReadException) << bad;
    }
    try {
        ParseJson("{\"a\":1e400,\n\"b\":[1e400 x]}");
        ADD_FAILURE() << "accepted";
    } catch (const JsonReadException& e) {
        EXPECT_EQ(e.Line(), 1u);
        EXPECT_EQ(e.BytePositionInLine(), 11u);
        EXPECT_EQ(e.Path(), "$.b[1]");
    }
}

TEST(JsonReaderTest, InputIsBoundedByLengthNotByNul) {
    // The view ends before the closing bracket that follows in memory.
    const char buffer[] = "[1]]";
    EXPECT_NO_THROW(ParseJson(std::string_view(buffer, 3)));
    EXPECT_THROW(ParseJson(std::string_view(buffer, 2)), JsonReadException);
    // An embedded NUL after the root is not an end of input.
    EXPECT_THROW(ParseJson(std::string_view("{}\0{}", 5)), JsonReadException);
    EXPECT_THROW(ParseJson(std::string_view("[\"a\0b\"]", 7)), JsonReadException);
}

TEST(JsonReaderTest, ErrorsCarryLinePositionAndPath) {
    try {
        ParseJson("{\n  \"a\": [1,\n   2 x]\n}");
        FAIL();
    } catch (const JsonReadException& e) {
        EXPECT_EQ(e.Line(), 2u);
        EXPECT_EQ(e.BytePositionInLine(), 5u);
        EXPECT_EQ(e.Path(), "$.a[2]");
    }
}

struct IntegerCase {
    const char* raw;
    std::optional<std::int64_t> int32;
    std::optional<std::int64_t> int64;
    std::optional<std::uint64_t> uint16;
    std::optional<std::uint64_t> uint32;
    std::optional<std::uint64_t> uint64;
};

TEST(JsonValueTest, IntegerGettersRejectFractionsExponentsAndOutOfRange) {
    const std::nullopt_t no = std::nullopt;
    const IntegerCase cases[] = {
        {"0", 0, 0, 0u, 0u, 0u},
        {"-1", -1, -1, no, no, no},
        {"65535", 65535, 65535, 65535u, 65535u, 65535u},
        {"65536", 65536, 65536, no, 65536u, 65536u},
        {"2147483647", 2147483647, 2147483647, no, 2147483647u, 2147483647u},
        {"2147483648", no, 2147483648, no, 2147483648u, 2147483648u},
        {"-2147483648", -2147483648LL, -2147483648LL, no, no, no},
        {"-2147483649", no, -2147483649LL, no, no, no},
        {"4294967296", no, 4294967296LL, no, no, 4294967296u},
        {"9223372036854775807", no, 9223372036854775807LL, no, no, 9223372036854775807u},
        {"18446744073709551615", no, no, no, no, 18446744073709551615u},
        {"18446744073709551616", no, no, no, no, no},
        {"1.0", no, no, no, no, no},
        {"1e2", no, no, no, no, no},
        {"-0", 0, 0, no, no, no},
    };
    for (const IntegerCase& c : cases) {
        JsonValue v = JsonValue::Number(c.raw);
        auto widen = [](auto o) -> std::optional<std::int64_t> {
            return o ? std::optional<std::int64_t>(*o) : std::nullopt;
        };
        auto uwiden = [](auto o) -> std::optional<std::uint64_t> {
            return o ? std::optional<std::uint64_t>(*o) : std::nullopt;
        };
        EXPECT_EQ(widen(v.TryGetInt32()), c.int32) << c.raw;
        EXPECT_EQ(v.TryGetInt64(), c.int64) << c.raw;
        EXPECT_EQ(uwiden(v.TryGetUInt16()), c.uint16) << c.raw;
        EXPECT_EQ(uwiden(v.TryGetUInt32()), c.uint32) << c.raw;
        EXPECT_EQ(v.TryGetUInt64(), c.uint64) << c.raw;
    }
    EXPECT_EQ(JsonValue::String("5").TryGetInt32(), std::nullopt);
    EXPECT_EQ(JsonValue::Number("1e2").TryGetDouble(), 100.0);
    EXPECT_EQ(JsonValue::Number("1e400").TryGetDouble(), std::nullopt);
}

// A number too small for a double is still a JSON number: it reads as zero with its
// sign; one too large stays refused.
TEST(JsonValueTest, DoubleGetterReadsUnderflowAsZero) {
    const struct {
        const char* raw;
        std::optional<double> value;
        bool negative;
    } cases[] = {
        {"1e-400", 0.0, false},
        {"-1e-400", -0.0, true},
        {"0.000001e-999", 0.0, false},
        {"123e-500", 0.0, false},
        {"4.9e-324", 4.9e-324, false},
        {"1e999999999999", std::nullopt, false},
        {"-1.5e309", std::nullopt, false},
        {"0.1e310", std::nullopt, false},
    };
    for (const auto& c : cases) {
        std::optional<double> v = JsonValue::Number(c.raw).TryGetDouble();
        EXPECT_EQ(v, c.value) << c.raw;
        if (v) {
            EXPECT_EQ(std::signbit(*v), c.negative) << c.raw;
        }
    }
}

}  // namespace
}  // namespace Lumiq::Json
