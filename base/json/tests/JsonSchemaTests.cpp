#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "base/json/JsonSchema.hpp"

// A small type family with its own tables, read and written under two policies:
// the wire policy (keys in any letter case) and a camelCase, exact-key policy with
// a member left out when null.

namespace Sample {

enum class Colour : std::int32_t { Red = 0, DarkBlue = 1 };

struct Probe {
    std::optional<std::string> model;
    std::int32_t port = 0;
    std::optional<std::int64_t> warning;
    Colour colour = Colour::Red;
    std::int32_t retries = 3;  // assigned after creation: keeps 3 when absent

    static const Lumiq::Json::JsonObjectSchema<Probe>& JsonSchema();
};

// Keys long enough to show where the missing-members list is cut.
struct LongKeys {
    std::int32_t alphaAlphaAlpha = 0;
    std::int32_t bravoBravoBravo = 0;
    std::int32_t charlieCharlie = 0;
    std::int32_t deltaDeltaDelta = 0;
    std::int32_t echoEchoEcho = 0;

    static const Lumiq::Json::JsonObjectSchema<LongKeys>& JsonSchema();
};

}  // namespace Sample

template <>
struct Lumiq::Json::JsonEnumTraits<Sample::Colour> {
    static constexpr std::string_view kTypeName = "Sample.Colour";
    static constexpr std::string_view kName = "Colour";
    static constexpr std::array<JsonEnumEntry<Sample::Colour>, 2> kEntries{{
        {Sample::Colour::Red, "red", "Red"},
        {Sample::Colour::DarkBlue, "dark_blue", "DarkBlue"},
    }};
};

namespace Sample {

using namespace Lumiq::Json;

const JsonObjectSchema<Probe>& Probe::JsonSchema() {
    static const JsonObjectSchema<Probe> schema(
        "Sample.Probe", "Probe", true,
        {
            ConstantField<Probe>("kind", std::string("probe")),
            MemberField<&Probe::model>("model", JsonFieldFlags::Required | JsonFieldFlags::OmitWhenNull),
            MemberField<&Probe::port>("port", JsonFieldFlags::Required),
            MemberField<&Probe::warning>("warning", JsonFieldFlags::MayBeNull | JsonFieldFlags::OmitWhenNull),
            MemberField<&Probe::colour>("colour"),
            MemberField<&Probe::retries>("retries", JsonFieldFlags::Settable),
        });
    return schema;
}

const JsonObjectSchema<LongKeys>& LongKeys::JsonSchema() {
    static const JsonObjectSchema<LongKeys> schema(
        "Sample.LongKeys", "LongKeys", false,
        {
            MemberField<&LongKeys::alphaAlphaAlpha>("alphaAlphaAlpha", JsonFieldFlags::Required),
            MemberField<&LongKeys::bravoBravoBravo>("bravoBravoBravo", JsonFieldFlags::Required),
            MemberField<&LongKeys::charlieCharlie>("charlieCharlie", JsonFieldFlags::Required),
            MemberField<&LongKeys::deltaDeltaDelta>("deltaDeltaDelta", JsonFieldFlags::Required),
            MemberField<&LongKeys::echoEchoEcho>("echoEchoEcho", JsonFieldFlags::Required),
        });
    return schema;
}

namespace {

const JsonCodecOptions kAnyCase{};
const JsonCodecOptions kExactCase{false, true, {}, {}};

std::string ReadError(std::string_view text, const JsonCodecOptions& options) {
    try {
        JsonDeserializeText<Probe>(text, options);
    } catch (const JsonReadException& e) {
        return e.what();
    }
    return "no error";
}

TEST(JsonSchemaTest, KeyMatchingFollowsThePolicy) {
    const char* text = R"({"MODEL":"m","Port":7})";
    Probe any = JsonDeserializeText<Probe>(text, kAnyCase);
    EXPECT_EQ(any.model, "m");
    EXPECT_EQ(any.port, 7);
    EXPECT_EQ(
        ReadError(text, kExactCase),
        "JSON deserialization for type 'Sample.Probe' was missing required properties including: 'model', "
        "'port'.");
    // An exact match wins over an earlier case-insensitive one for the same key;
    // a later occurrence replaces an earlier value.
    Probe last =
        JsonDeserializeText<Probe>(R"({"model":"a","port":1,"PORT":2,"port":3,"Model":"b"})", kAnyCase);
    EXPECT_EQ(last.port, 3);
    EXPECT_EQ(last.model, "b");
}

TEST(JsonSchemaTest, ResetsStoredMembersButKeepsSettableDefaults) {
    Probe p =
        JsonDeserializeText<Probe>(R"({"model":null,"port":1,"kind":5,"extra":{"x":[1,{}]}})", kAnyCase);
    EXPECT_EQ(p.model, std::nullopt);
    EXPECT_EQ(p.warning, std::nullopt);
    EXPECT_EQ(p.colour, Colour::Red);
    EXPECT_EQ(p.retries, 3);
    Probe q = JsonDeserializeText<Probe>(R"({"model":"m","port":1,"retries":9,"warning":-4})", kAnyCase);
    EXPECT_EQ(q.retries, 9);
    EXPECT_EQ(q.warning, -4);
}

TEST(JsonSchemaTest, OmitsNullMembersOnlyWhereMarked) {
    Probe p;
    p.port = 2;
    EXPECT_EQ(JsonSerialize(p, kExactCase), R"({"kind":"probe","port":2,"colour":"red","retries":3})");
    p.model = "M";
    p.warning = 5;
    p.colour = Colour::DarkBlue;
    EXPECT_EQ(JsonSerialize(p, kExactCase),
              R"({"kind":"probe","model":"M","port":2,"warning":5,"colour":"dark_blue","retries":3})");
    EXPECT_EQ(JsonText(p),
              "Probe { kind = probe, model = M, port = 2, warning = 5, colour = DarkBlue, retries = 3 }");
}

TEST(JsonSchemaTest, ConversionErrorsNamePathLineAndPosition) {
    const char* text = "{\"model\":\"m\",\n \"port\":1.5}";
    EXPECT_EQ(ReadError(text, kAnyCase),
              "The JSON value could not be converted to Int32. Path: $.port | LineNumber: 1 | "
              "BytePositionInLine: 8.");
    EXPECT_EQ(ReadError(R"({"model":"m","port":1,"colour":"Red"})", kAnyCase),
              "The JSON value could not be converted to Sample.Colour. Path: $.colour | LineNumber: 0 | "
              "BytePositionInLine: 31.");
    EXPECT_EQ(ReadError("[]", kAnyCase),
              "The JSON value could not be converted to Sample.Probe. Path: $ | LineNumber: 0 | "
              "BytePositionInLine: 0.");
}

TEST(JsonSchemaTest, MissingMembersListStopsOnceItReachesSixtyCharacters) {
    try {
        JsonDeserializeText<LongKeys>("{}", kAnyCase);
        FAIL();
    } catch (const JsonReadException& e) {
        // 'alphaAlphaAlpha', 'bravoBravoBravo', 'charlieCharlie' is 53 characters;
        // the fourth key takes the list past 60 and ends it.
        EXPECT_STREQ(
            e.what(),
            "JSON deserialization for type 'Sample.LongKeys' was missing required properties including: "
            "'alphaAlphaAlpha', 'bravoBravoBravo', 'charlieCharlie', 'deltaDeltaDelta'.");
    }
    try {
        JsonDeserializeText<LongKeys>(R"({"alphaAlphaAlpha":1,"charlieCharlie":1})", kAnyCase);
        FAIL();
    } catch (const JsonReadException& e) {
        EXPECT_STREQ(
            e.what(),
            "JSON deserialization for type 'Sample.LongKeys' was missing required properties including: "
            "'bravoBravoBravo', 'deltaDeltaDelta', 'echoEchoEcho'.");
    }
}

TEST(JsonSchemaTest, ArraysOfObjectsReportElementPaths) {
    using List = std::vector<Probe>;
    try {
        JsonDeserializeText<List>(R"([{"model":"a","port":1},{"model":"b","port":"2"}])", kAnyCase);
        FAIL();
    } catch (const JsonReadException& e) {
        EXPECT_EQ(e.Path(), "$[1].port");
    }
    List list = JsonDeserializeText<List>(R"([{"model":"a","port":1},{"model":"b","port":2}])", kAnyCase);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].model, "b");
}

}  // namespace
}  // namespace Sample
