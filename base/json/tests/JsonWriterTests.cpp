#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/json/JsonReader.hpp"
#include "base/json/JsonWriter.hpp"

namespace Lumiq::Json {
namespace {

std::string Escaped(std::string_view text, JsonEscapeStyle style) {
    JsonWriter writer(JsonWriteOptions{false, style});
    writer.String(text);
    return writer.Take();
}

struct EscapeCase {
    std::string input;
    std::string strict;
    std::string slashUtf8;
};

TEST(JsonWriterTest, EscapesTextsByStyle) {
    const EscapeCase cases[] = {
        {"plain text 123", R"("plain text 123")", R"("plain text 123")"},
        {"\"", R"("\u0022")", R"("\"")"},
        {"'", R"("\u0027")", R"("'")"},
        {"+", R"("\u002B")", R"("+")"},
        {"<>&`", R"("\u003C\u003E\u0026\u0060")", R"("<>&`")"},
        {"\\", R"("\\")", R"("\\")"},
        {"/", R"("/")", R"("\/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x1F", 3), R"("\u0000\u0001\u001F")", R"("\u0000\u0001\u001f")"},
        {"\x7F", R"("\u007F")", "\"\x7F\""},
        {"\xC3\xA9", R"("\u00E9")", "\"\xC3\xA9\""},
        {"\xE2\x82\xAC", R"("\u20AC")", "\"\xE2\x82\xAC\""},
        {"\xF0\x9F\x98\x80", R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
        {"\xEF\xBF\xBD", R"("\uFFFD")", "\"\xEF\xBF\xBD\""},
        // Invalid UTF-8: one U+FFFD per maximal invalid sequence, never an error.
        {"a\xFF"
         "b",
         R"("a\uFFFDb")",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xE2\x82", R"("\uFFFD")", "\"\xEF\xBF\xBD\""},
        {"\xE2\x82x", R"("\uFFFDx")", "\"\xEF\xBF\xBDx\""},
        {"\xC0\x80", R"("\uFFFD\uFFFD")", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", R"("\uFFFD\uFFFD\uFFFD")", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80", R"("\uFFFD\uFFFD\uFFFD\uFFFD")",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(Escaped(c.input, JsonEscapeStyle::Strict), c.strict) << c.input;
        EXPECT_EQ(Escaped(c.input, JsonEscapeStyle::SlashUtf8), c.slashUtf8) << c.input;
    }
}

TEST(JsonWriterTest, KeysAndEncodedTextsEscapeTheSameWay) {
    JsonWriter writer;
    writer.StartObject();
    writer.Key("a'b");
    writer.String(JsonEncodedText("x<y"));
    writer.Key(JsonEncodedText("k\"", JsonEscapeStyle::SlashUtf8));  // re-escaped for this writer
    writer.Null();
    writer.EndObject();
    EXPECT_EQ(writer.Take(), R"({"a\u0027b":"x\u003Cy","k\u0022":null})");
}

TEST(JsonWriterTest, CompactAndIndentedLayouts) {
    auto write = [](JsonWriter& w) {
        w.StartObject();
        w.Key("a");
        w.Int64(-1);
        w.Key("list");
        w.StartArray();
        w.UInt64(18446744073709551615u);
        w.StartObject();
        w.EndObject();
        w.StartArray();
        w.EndArray();
        w.Bool(true);
        w.EndArray();
        w.Key("o");
        w.StartObject();
        w.Key("s");
        w.String("x");
        w.EndObject();
        w.Key("raw");
        w.Raw("[1,2]");
        w.EndObject();
    };
    JsonWriter compact;
    write(compact);
    EXPECT_EQ(compact.Take(),
              R"({"a":-1,"list":[18446744073709551615,{},[],true],"o":{"s":"x"},"raw":[1,2]})");
    JsonWriter indented(JsonWriteOptions{true, JsonEscapeStyle::Strict});
    write(indented);
    EXPECT_EQ(indented.Take(),
              "{\n"
              "  \"a\": -1,\n"
              "  \"list\": [\n"
              "    18446744073709551615,\n"
              "    {},\n"
              "    [],\n"
              "    true\n"
              "  ],\n"
              "  \"o\": {\n"
              "    \"s\": \"x\"\n"
              "  },\n"
              "  \"raw\": [1,2]\n"
              "}");
}

TEST(JsonWriterTest, DoublesAreShortestRoundTripAndNonFiniteFails) {
    const double values[] = {0.0,
                             1.0,
                             -2.5,
                             0.1,
                             1.0 / 3.0,
                             1e21,
                             5e-324,
                             123456789012345678.0,
                             std::numeric_limits<double>::max()};
    for (double v : values) {
        JsonWriter writer;
        writer.Double(v);
        std::string text = writer.Take();
        EXPECT_EQ(*ParseJson(text).TryGetDouble(), v) << text;
    }
    JsonWriter writer;
    writer.Double(0.1);
    EXPECT_EQ(writer.Take(), "0.1");
    writer.Double(100.0);
    EXPECT_EQ(writer.Take(), "100");
    EXPECT_THROW(writer.Double(std::nan("")), JsonWriteException);
    EXPECT_THROW(writer.Double(std::numeric_limits<double>::infinity()), JsonWriteException);
}

TEST(JsonWriterTest, WritesParsedValuesBackWithRawNumbers) {
    const std::string text = R"({"b":1.50,"a":[true,null,"x\n"],"b":-0e1,"e":{},"f":[]})";
    JsonWriter writer;
    writer.Value(ParseJson(text));
    EXPECT_EQ(writer.Take(), text);
}

}  // namespace
}  // namespace Lumiq::Json
