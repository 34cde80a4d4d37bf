/*
 * Pins down how one typed line becomes a request. ReplCommandTokenizer splits the line into word,
 * quoted and named tokens; ReplCommandParser looks the method up in the ReplCommandCatalog and
 * binds the remaining tokens to its declared parameters. A line that fails gives no request but
 * one "[repl] error:" line in the output. The table tests turn results into plain text, so that a
 * case is just an input and an expected string. Separate tests cover request ids, the choice of a
 * suggested name and the catalogue's grouping.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/engine/Repl/Parsing/ReplCommandCatalog.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandParser.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandTokenizer.hpp"
#include "diagnostics/engine/tests/ReplTestSupport.hpp"

namespace Lumiqhost::Diagnostics::Repl::Parsing {
namespace {

using Repl::RecordingReplOutput;

// A parser over the twelve methods, with its output.
struct ParserRig {
    // Output and catalog stand before the parser because members are initialised in declaration
    // order and the parser is built from both.
    std::shared_ptr<RecordingReplOutput> output = std::make_shared<RecordingReplOutput>();
    std::shared_ptr<ReplCommandCatalog> catalog =
        std::make_shared<ReplCommandCatalog>(Repl::TwelveMethodHandlers());
    ReplCommandParser parser{catalog, output};

    // "<method> <parameters JSON>" ("<method>" alone without parameters), or the output line of a failure.
    std::string Outcome(const std::string& line) {
        // Clearing first leaves only this line's message in the transcript, so one rig can serve
        // several calls.
        output->Clear();
        const auto request = parser.Parse(line);
        if (!request) {
            return output->Transcript();
        }
        // A line that parses must print nothing. The check is a non-fatal one because gtest's
        // fatal assertions cannot be used in a function that returns a value.
        EXPECT_EQ(output->Transcript(), "");
        std::string text = request->Method().value_or("?");
        // For a bare "ping" the parameters are absent, not an empty object, so the outcome is the
        // name alone.
        if (request->Parameters()) {
            text += " " + request->Parameters()->ToJsonText();
        }
        return text;
    }
};

struct ParseCase {
    const char* name;
    std::string line;
    std::string outcome;  // "<method> <parameters>" or the error line with its line end
};

class ReplCommandParserTableTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReplCommandParserTableTest, GivesTheRequestOrOneErrorLine) {
    ParserRig rig;
    EXPECT_EQ(rig.Outcome(GetParam().line), GetParam().outcome);
}

// Positional values are counted apart from named ones: in "select_camera port=usb1 2" the 2 is the
// first positional and goes to index, the first declared parameter, while the JSON members keep
// token order. A parameter given both ways is written twice, not rejected. select_camera declares
// three parameters, so a fourth positional is too many. Ints must fit 32 bits; 2147483648 is one
// past the largest. Columns count from 1 in UTF-16 units, so the emoji moves the stray quote from
// column 5 to 7. Split literals keep a following "7" or "a" out of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplCommandParserTableTest,
    ::testing::Values(
        ParseCase{"MethodAloneHasNoParametersMember", "ping", "ping"},
        ParseCase{"PositionalFillsFirstParameter", "select_camera 1", "select_camera {\"index\":1}"},
        ParseCase{"NamedThenPositionalInTokenOrder", "select_camera port=usb1 2",
                  "select_camera {\"port\":\"usb1\",\"index\":2}"},
        ParseCase{"ParameterBoundTwiceGivesTwoMembers", "select_camera 1 index=2",
                  "select_camera {\"index\":1,\"index\":2}"},
        ParseCase{"NotAnInt", "select_camera x", "[repl] error: 'x' is not a valid int for 'index'\n"},
        ParseCase{"NotAnIntShownWithControlsEscaped", "select_camera \"x\x1B[2J\"",
                  "[repl] error: 'x\\u001B[2J' is not a valid int for 'index'\n"},
        ParseCase{"IntOutOfRange", "select_camera 99999999999",
                  "[repl] error: '99999999999' is not a valid int for 'index'\n"},
        ParseCase{"IntJustOutOfRange", "select_camera 2147483648",
                  "[repl] error: '2147483648' is not a valid int for 'index'\n"},
        ParseCase{"SmallestInt", "select_camera -2147483648", "select_camera {\"index\":-2147483648}"},
        ParseCase{"IntWithSignAndLeadingZeros", "select_camera +007", "select_camera {\"index\":7}"},
        ParseCase{"IntWithDecimalPoint", "select_camera 1.0",
                  "[repl] error: '1.0' is not a valid int for 'index'\n"},
        ParseCase{"QuotedIntWithSpaces", "select_camera \" 7 \"", "select_camera {\"index\":7}"},
        ParseCase{"QuotedIntBetweenNoBreakSpaces",
                  "select_camera \"\xC2\xA0"
                  "7\xC2\xA0\"",
                  "select_camera {\"index\":7}"},
        ParseCase{"EmptyQuotedInt", "select_camera \"\"",
                  "[repl] error: '' is not a valid int for 'index'\n"},
        ParseCase{"BoolInUpperCase", "get_camera_health TRUE",
                  "get_camera_health {\"includeRecommendations\":true}"},
        ParseCase{"BoolFalse", "get_camera_health false",
                  "get_camera_health {\"includeRecommendations\":false}"},
        ParseCase{"QuotedBoolWithSpaces", "get_camera_health \" true \"",
                  "get_camera_health {\"includeRecommendations\":true}"},
        ParseCase{"OneIsNoBool", "get_camera_health 1",
                  "[repl] error: '1' is not a valid bool for 'includeRecommendations' (use true/false)\n"},
        ParseCase{"YesIsNoBool", "get_camera_health yes",
                  "[repl] error: 'yes' is not a valid bool for 'includeRecommendations' (use true/false)\n"},
        ParseCase{"ExtraValueForMethodWithoutParameters", "ping extra",
                  "[repl] error: method 'ping' takes no parameters; got extra value 'extra'\n"},
        ParseCase{"NamedValueForMethodWithoutParameters", "ping a=1",
                  "[repl] error: method 'ping' takes no parameters; got 'a'\n"},
        ParseCase{"TooManyPositional", "select_camera 1 2 3 4",
                  "[repl] error: too many positional arguments for 'select_camera'\n"},
        ParseCase{"UndeclaredName", "select_camera idx=1",
                  "[repl] error: parameter 'idx' is not declared for 'select_camera' (accepted: index, port, "
                  "model)\n"},
        ParseCase{"NamesAreCaseSensitive", "select_camera Index=1",
                  "[repl] error: parameter 'Index' is not declared for 'select_camera' (accepted: index, "
                  "port, model)\n"},
        ParseCase{"MethodInOtherCaseGetsSuggestion", "Ping",
                  "[repl] error: unknown_method 'Ping' \xE2\x80\x94 did you mean: 'ping'?\n"},
        ParseCase{"TwoEditsGetSuggestion", "pnig",
                  "[repl] error: unknown_method 'pnig' \xE2\x80\x94 did you mean: 'ping'?\n"},
        ParseCase{"FarNameGetsNoSuggestion", "xyz", "[repl] error: unknown_method 'xyz'\n"},
        ParseCase{"UnknownNameShownWithControlsEscaped", "evil\x1B]0;x\x07",
                  "[repl] error: unknown_method 'evil\\u001B]0;x\\u0007'\n"},
        ParseCase{"QuotedFirstToken", "\"ping\"", "[repl] error: expected a method name at start of line\n"},
        ParseCase{"NamedFirstToken", "a=1", "[repl] error: expected a method name at start of line\n"},
        ParseCase{"StrayQuote", "x ab\"q\"", "[repl] error: unexpected quote at column 5\n"},
        ParseCase{"EmojiCountsTwoColumns",
                  "x \xF0\x9F\x98\x80"
                  "ab\"q\"",
                  "[repl] error: unexpected quote at column 7\n"},
        ParseCase{"UnterminatedApostrophe", "x 'abc",
                  "[repl] error: unterminated quoted string starting with '\n"},
        ParseCase{"NameStartingWithDigit", "x 1a=2", "[repl] error: invalid parameter name '1a'\n"},
        ParseCase{"EmptyName", "x =2", "[repl] error: invalid parameter name ''\n"},
        ParseCase{"StringParameterKeepsDigits", "download_file volumeName=1 fileName=a",
                  "download_file {\"volumeName\":\"1\",\"fileName\":\"a\"}"},
        ParseCase{"QuotedValueWithEscapes", "download_file volumeName=\"a\\\"b\\q\" fileName='say \"hi\"'",
                  "download_file {\"volumeName\":\"a\\u0022bq\",\"fileName\":\"say \\u0022hi\\u0022\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Renders tokens as word(x), quoted(x) and named(p=v), blank-separated.
std::string Render(const std::vector<ReplToken>& tokens) {
    std::string text;
    for (const ReplToken& token : tokens) {
        if (!text.empty()) {
            text += " ";
        }
        // Kind is tested first because a named token has a Name too and would otherwise be shown
        // as a word.
        if (token.Kind == ReplTokenKind::Named) {
            text += "named(" + token.Name.value_or("?") + "=" + token.Value.value_or("?") + ")";
        } else if (token.Name) {
            // A bare word holds its text in both Name and Value, while a quoted token has no Name;
            // that is how the two are told apart here.
            EXPECT_EQ(token.Name, token.Value);
            text += "word(" + *token.Name + ")";
        } else {
            text += "quoted(" + token.Value.value_or("?") + ")";
        }
    }
    return text;
}

struct TokenizeCase {
    const char* name;
    std::string line;
    std::string tokens;  // Render of the tokens, or "error: " + the error
};

class ReplCommandTokenizerTableTest : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(ReplCommandTokenizerTableTest, SplitsTheLine) {
    std::vector<ReplToken> tokens;
    std::string error;
    // The return value decides which out parameter is shown, so tokens gathered before an error do
    // not matter.
    const bool ok = ReplCommandTokenizer::TryTokenize(GetParam().line, tokens, error);
    EXPECT_EQ(ok ? Render(tokens) : "error: " + error, GetParam().tokens);
}

// The first equals sign ends the name, so "p=a=b" has the value "a=b". A closing quote ends its
// token even without a blank after it. Inside quotes, backslash with t or n gives a tab or
// newline, and otherwise the next character is kept as it is, a two-byte one whole; an escaped
// closing quote therefore leaves the string open. A name may start with an underscore or a letter
// beyond ASCII, but not with a digit, ASCII or other. A line of white space succeeds with no
// tokens.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplCommandTokenizerTableTest,
    ::testing::Values(
        TokenizeCase{"ValueMayHoldEquals", "x p=a=b", "word(x) named(p=a=b)"},
        TokenizeCase{"EmptyValue", "x p=", "word(x) named(p=)"},
        TokenizeCase{"QuotedValueThenWordAreTwoTokens", "x p=\"a\"b", "word(x) named(p=a) word(b)"},
        TokenizeCase{"OtherQuoteIsOrdinaryInside", "x \"a b\" 'c\"d'", "word(x) quoted(a b) quoted(c\"d)"},
        TokenizeCase{"Escapes", "x \"\\\"\\q\\\\\\t\\n\"", "word(x) quoted(\"q\\\t\n)"},
        TokenizeCase{"EscapedMultiByteCharacter", "x \"\\\xC3\xA9\"", "word(x) quoted(\xC3\xA9)"},
        TokenizeCase{"EscapedClosingQuoteLeavesItOpen", "x \"ends\\\"",
                     "error: unterminated quoted string starting with \""},
        TokenizeCase{"BackslashLastIsOrdinary", "x \"a\\",
                     "error: unterminated quoted string starting with \""},
        TokenizeCase{"NoBreakSpaceSeparates", "x\xC2\xA0y", "word(x) word(y)"},
        TokenizeCase{"LetterNamesBeyondAscii", "x \xC3\xA9_1=2 _=3",
                     "word(x) named(\xC3\xA9_1=2) named(_=3)"},
        TokenizeCase{"NameStartingWithOtherDigit",
                     "x \xD9\xA3"
                     "a=1",
                     "error: invalid parameter name '\xD9\xA3"
                     "a'"},
        TokenizeCase{"NameWithHyphen", "x a-b=1", "error: invalid parameter name 'a-b'"},
        TokenizeCase{"QuoteAfterLaterEqualsIsStray", "x a=b=\"c\"", "error: unexpected quote at column 7"},
        TokenizeCase{"OnlyWhiteSpace", " \t ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplCommandParserIdTest, IdsAreConsecutiveAndFailedLinesTakeNoNumber) {
    ParserRig rig;
    const auto first = rig.parser.Parse("ping");
    // One line fails on its value and the next on its method name, so both kinds of failure are
    // shown to leave the counter alone.
    EXPECT_FALSE(rig.parser.Parse("select_camera x").has_value());
    EXPECT_FALSE(rig.parser.Parse("nosuch").has_value());
    const auto second = rig.parser.Parse("select_camera 1");
    // Stops the test if either line failed, since the checks below dereference both results.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Id(), "repl_1");
    EXPECT_EQ(second->Id(), "repl_2");
}

// A change of case costs one edit, and two swapped neighbours cost two because they are replaced
// one by one. The emoji is a surrogate pair, hence 2 from the empty text. Turning "b" into 100
// letters takes one replacement and 99 insertions.
TEST(ReplCommandParserSuggestionTest, DistancesCountUtf16UnitsAndCase) {
    const auto u16 = [](std::u16string_view text) { return text; };
    EXPECT_EQ(ReplCommandParser::LevenshteinDistance(u16(u"Ping"), u16(u"ping")), 1);
    EXPECT_EQ(ReplCommandParser::LevenshteinDistance(u16(u"pnig"), u16(u"ping")), 2);
    EXPECT_EQ(ReplCommandParser::LevenshteinDistance(u16(u"\U0001F600"), u16(u"")), 2);
    EXPECT_EQ(ReplCommandParser::LevenshteinDistance(u16(u"kitten"), u16(u"sitting")), 3);
    const std::u16string longName(100, u'a');
    EXPECT_EQ(ReplCommandParser::LevenshteinDistance(u"b", longName), 100);
}

// A name far longer than any method is compared with none of them, so a line of a million characters
// is answered as fast as a short one, and still without a suggestion.
TEST(ReplCommandParserSuggestionTest, HugeUnknownNamesAreAnsweredWithoutComparingAnyMethod) {
    ParserRig rig;
    // The name of 'p' shares its first letter with "ping", so a matching start must not bring a
    // suggestion either.
    for (const char letter : {'x', 'p', '\xC3'}) {
        std::string name(1'000'000, letter);
        if (letter == '\xC3') {
            // Overwriting every second byte makes valid two-byte characters: the million bytes
            // become 500,000 UTF-16 units, still far longer than any method.
            for (std::size_t at = 1; at < name.size(); at += 2) {
                name[at] = '\xA9';  // U+00E9, two bytes, one UTF-16 unit
            }
        }
        SCOPED_TRACE(std::string(1, letter));
        EXPECT_EQ(rig.Outcome(name), "[repl] error: unknown_method '" + name + "'\n");
        // No match is reported as an empty name with the largest distance, so it cannot pass for a
        // close one.
        EXPECT_EQ(rig.parser.FindClosest(name), (std::pair<std::optional<std::string>, std::int32_t>{
                                                    std::nullopt, std::numeric_limits<std::int32_t>::max()}));
    }
    // Within two units of length the methods are still compared.
    EXPECT_EQ(rig.parser.FindClosest("pingxx").first, "ping");
}

TEST(ReplCommandParserSuggestionTest, TieGoesToTheCatalogueOrder) {
    auto output = std::make_shared<RecordingReplOutput>();
    // "abd" lists first (Meta before Camera) although "abc" sorts first by name.
    auto catalog = std::make_shared<ReplCommandCatalog>(std::vector<std::shared_ptr<IDiagnosticsHandler>>{
        Repl::MakeHandler("abc", "Lumiqhost.Diagnostics.Features.Camera"),
        Repl::MakeHandler("abd", "Lumiqhost.Diagnostics.Features.Meta")});
    ReplCommandParser parser(catalog, output);
    // "abx" is one replacement away from both names, so distance cannot decide; the first one
    // listed is kept and a later equal one does not replace it.
    EXPECT_FALSE(parser.Parse("abx").has_value());
    EXPECT_EQ(output->Transcript(), "[repl] error: unknown_method 'abx' \xE2\x80\x94 did you mean: 'abd'?\n");
}

// Within a group the methods are in name order, download_file before get_storage_info, while the
// groups follow a fixed order that is not alphabetical.
TEST(ReplCommandCatalogTest, GroupsTheTwelveMethodsInDisplayOrder) {
    const ReplCommandCatalog catalog(Repl::TwelveMethodHandlers());
    std::string listing;
    for (const CategoryGroup& group : catalog.Groups()) {
        listing += group.Name + ":";
        for (const MethodEntry& entry : group.Methods) {
            listing += " " + entry.Method;
        }
        listing += "\n";
    }
    EXPECT_EQ(listing,
              "Meta: get_build_info get_capabilities ping shutdown\n"
              "Camera: list_cameras probe_camera select_camera\n"
              "Identity: get_camera_identity\n"
              "Health: get_camera_health\n"
              "Storage: download_file get_storage_info\n"
              "SpeedTest: run_speed_test\n");
    ASSERT_EQ(catalog.MethodsByName().size(), 12u);
    // The map leads from a method name to its category, so Name here is the group's and not the
    // method's.
    EXPECT_EQ(catalog.MethodsByName().at("select_camera")->Name, "Camera");
}

// The category is the namespace part right after "Lumiqhost.Diagnostics.Features.", so
// SpeedTest.Impl counts as SpeedTest, and Vendor.Tools, which lacks that prefix, falls into Other.
// SpeedTest comes first as a fixed category; Other is sorted by name among the rest, between Alpha
// and Zeta, and not put last.
TEST(ReplCommandCatalogTest, OtherCategoriesFollowTheFixedOnesByName) {
    const ReplCommandCatalog catalog(std::vector<std::shared_ptr<IDiagnosticsHandler>>{
        Repl::MakeHandler("z", "Lumiqhost.Diagnostics.Features.Zeta"), Repl::MakeHandler("o", "Vendor.Tools"),
        Repl::MakeHandler("s", "Lumiqhost.Diagnostics.Features.SpeedTest.Impl"),
        Repl::MakeHandler("a", "Lumiqhost.Diagnostics.Features.Alpha")});
    std::vector<std::string> names;
    for (const CategoryGroup& group : catalog.Groups()) {
        names.push_back(group.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SpeedTest", "Alpha", "Other", "Zeta"}));
}

TEST(ReplCommandCatalogTest, RefusesOneMethodNameTwice) {
    // Different categories do not make the pair acceptable: a method name must be unique across
    // the whole catalogue, and the constructor throws instead of keeping one of the two.
    EXPECT_THROW(ReplCommandCatalog(std::vector<std::shared_ptr<IDiagnosticsHandler>>{
                     Repl::MakeHandler("ping", "Lumiqhost.Diagnostics.Features.Meta"),
                     Repl::MakeHandler("ping", "Lumiqhost.Diagnostics.Features.Camera")}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Repl::Parsing
