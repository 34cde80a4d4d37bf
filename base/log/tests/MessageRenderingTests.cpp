// Golden tests: templates with values, rendered as a log line's message shows them ({Message:lj}) and
// as the event's plain rendering (strings quoted, sequences in display form).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log/LogEvent.hpp"
#include "base/log/LogValue.hpp"
#include "base/log/MessageTemplate.hpp"

namespace Sample {

enum class SaveTo : int { Camera = 1, Host = 2, Both = 3 };

inline Lumiq::Log::LogValue ToLogValue(SaveTo value) {
    switch (value) {
        case SaveTo::Camera:
            return Lumiq::Log::LogValue::Enumeration("Camera", value);
        case SaveTo::Host:
            return Lumiq::Log::LogValue::Enumeration("Host", value);
        case SaveTo::Both:
            return Lumiq::Log::LogValue::Enumeration("Both", value);
    }
    return Lumiq::Log::LogValue::Enumeration("", value);
}

// A type of its own, converted through LogValueTraits.
struct CameraRef {
    int cameraId;
    long long serviceId;
};

}  // namespace Sample

namespace Lumiq::Log {

template <>
struct LogValueTraits<Sample::CameraRef> {
    static LogValue From(const Sample::CameraRef& camera) {
        return LogValue::String("CameraId: " + std::to_string(camera.cameraId) +
                                " ServiceId: " + std::to_string(camera.serviceId));
    }
};

namespace {

using namespace std::chrono_literals;

struct RenderCase {
    const char* name;
    std::string messageTemplate;
    std::vector<LogValue> values;
    std::string line;   // as {Message:lj} shows it
    std::string plain;  // RenderMessage() with no style
};

std::ostream& operator<<(std::ostream& os, const RenderCase& c) {
    return os << c.name;
}

template <class... Args>
std::vector<LogValue> Values(const Args&... args) {
    return {MakeLogValue(args)...};
}

LogDateTime Utc(int year, unsigned month, unsigned day, int h, int m, int s,
                std::chrono::nanoseconds fraction) {
    using namespace std::chrono;
    sys_days date = year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day));
    return LogDateTime{
        time_point_cast<system_clock::duration>(date + hours(h) + minutes(m) + seconds(s) + fraction),
        LogDateTime::Kind::Utc};
}

std::exception_ptr Nested() {
    try {
        try {
            throw std::out_of_range("index 7");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("lookup failed"));
        }
    } catch (...) {
        return std::current_exception();
    }
}

const double kInf = std::numeric_limits<double>::infinity();

const RenderCase kCases[] = {
    {"NamedBoundByPosition", "Command {CommandType} timed out after {ElapsedMs}ms and was abandoned.",
     Values("TakeCmdRequest", 40000), "Command TakeCmdRequest timed out after 40000ms and was abandoned.",
     "Command \"TakeCmdRequest\" timed out after 40000ms and was abandoned."},
    {"PositionalNumbers", "{0} then {1}", Values("a", 2), "a then 2", "\"a\" then 2"},
    {"HexPlain", "Event=(0x{EventCode:X}, {EventName})", Values(0x204u, "DirItemCreated"),
     "Event=(0x204, DirItemCreated)", "Event=(0x204, \"DirItemCreated\")"},
    {"HexPadded4", "device 0x{ProductId:X4} reset", Values(std::uint16_t{0x32D1}), "device 0x32D1 reset",
     "device 0x32D1 reset"},
    {"HexPadded4Short", "0x{ProductId:X4}", Values(std::uint16_t{0xA}), "0x000A", "0x000A"},
    {"HexPadded8", "error=0x{Err:X8}", Values(std::uint32_t{0x81}), "error=0x00000081", "error=0x00000081"},
    {"HexNegativeInt32", "{V:X}", Values(-1), "FFFFFFFF", "FFFFFFFF"},
    {"HexNegativeInt64", "{V:X8}", Values(std::int64_t{-2}), "FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFE"},
    {"HexLowerCase", "{V:x2}", Values(std::uint8_t{0xAB}), "ab", "ab"},
    {"HexOfPointerSizedHandle", "handle=0x{Handle:X}", Values(std::uintptr_t{0x7f00dead}),
     "handle=0x7F00DEAD", "handle=0x7F00DEAD"},
    {"DecimalPadded", "{V:D4}|{W:D3}", Values(42, -7), "0042|-007", "0042|-007"},
    {"FixedTwo", "Size:{SizeMB:F2} MB", Values(12.3456), "Size:12.35 MB", "Size:12.35 MB"},
    {"FixedOne", "Fps={Fps:F1}", Values(29.97), "Fps=30.0", "Fps=30.0"},
    {"FixedOneZero", "Fps={Fps:F1}", Values(0.0), "Fps=0.0", "Fps=0.0"},
    {"FixedOnInteger", "{V:F2}", Values(5), "5.00", "5.00"},
    {"FixedNaN", "{V:F2}", Values(std::nan("")), "NaN", "NaN"},
    {"ShortestDoubles", "{A} {B} {C} {D} {E}", Values(0.1, 2.5, 1.0 / 3.0, 100.0, -0.0),
     "0.1 2.5 0.3333333333333333 100 -0", "0.1 2.5 0.3333333333333333 100 -0"},
    {"ShortestDoubleExponents", "{A} {B} {C} {D} {E}", Values(1e21, 1e15, 123456789012345.0, 1e-5, 0.0001),
     "1E+21 1E+15 123456789012345 1E-05 0.0001", "1E+21 1E+15 123456789012345 1E-05 0.0001"},
    {"ShortestDoubleExtremes", "{A} {B} {C} {D}", Values(1.7976931348623157e308, 5e-324, kInf, -kInf),
     "1.7976931348623157E+308 5E-324 Infinity -Infinity",
     "1.7976931348623157E+308 5E-324 Infinity -Infinity"},
    {"ShortestFloat", "{A} {B}", Values(0.1f, static_cast<double>(0.1f)), "0.1 0.10000000149011612",
     "0.1 0.10000000149011612"},
    {"Booleans", "{A}/{B}", Values(true, false), "True/False", "True/False"},
    {"EnumByName", "SaveTo={SaveTo}", Values(Sample::SaveTo::Both), "SaveTo=Both", "SaveTo=Both"},
    {"EnumWithoutName", "{V}", Values(static_cast<Sample::SaveTo>(9)), "9", "9"},
    {"EnumAsHex", "{V:X}", Values(Sample::SaveTo::Both), "00000003", "00000003"},
    {"TypeWithTraits", "Camera={Camera}", Values(Sample::CameraRef{0, 1700000000000}),
     "Camera=CameraId: 0 ServiceId: 1700000000000", "Camera=\"CameraId: 0 ServiceId: 1700000000000\""},
    {"EnumAsDecimal", "{V:D}", Values(Sample::SaveTo::Host), "2", "2"},
    {"StringLiteralFormat", "Build info: {BuildInfo:l}", Values(R"({"date":"x"})"),
     R"(Build info: {"date":"x"})", R"(Build info: {"date":"x"})"},
    {"StringWithQuote", "{S}", Values("say \"hi\""), "say \"hi\"", "\"say \\\"hi\\\"\""},
    {"EmptyString", "[{S}]", Values(""), "[]", "[\"\"]"},
    {"FileSystemPath", "Saved {Path}", Values(std::filesystem::path("cam_1/IMG_0001.JPG")),
     "Saved cam_1/IMG_0001.JPG", "Saved \"cam_1/IMG_0001.JPG\""},
    {"Char", "{C}", Values('x'), "x", "\"x\""},
    {"SequenceOfNumbers", "Ids {Ids}", Values(std::vector<int>{1, 2, 3}), "Ids [1,2,3]", "Ids [1, 2, 3]"},
    {"SequenceOfStrings", "{Names}", Values(std::vector<std::string>{"a\"b", "c\n"}), "[\"a\\\"b\",\"c\\n\"]",
     "[\"a\\\"b\", \"c\n\"]"},
    {"SequenceMixedJson", "{V}",
     Values(std::vector<LogValue>{LogValue(), LogValue::Boolean(true), LogValue::Floating(std::nan("")),
                                  LogValue::Enumeration("Camera", Sample::SaveTo::Camera)}),
     "[null,true,\"NaN\",\"Camera\"]", "[null, True, NaN, Camera]"},
    {"EmptySequence", "{V}", Values(std::vector<int>{}), "[]", "[]"},
    {"NestedSequence", "{V}", Values(std::vector<std::vector<int>>{{1}, {2, 3}}), "[[1],[2,3]]",
     "[[1], [2, 3]]"},
    {"JsonSpecOnString", "{S:j}", Values("a\\b"), "\"a\\\\b\"", "\"a\\\\b\""},
    {"Nulls", "{A} {B} {C}", Values(nullptr, std::optional<int>(), static_cast<const char*>(nullptr)),
     "null null null", "null null null"},
    {"OptionalWithValue", "{A}", Values(std::optional<int>(5)), "5", "5"},
    {"ExceptionArgument", "Error: {Exception}", Values(std::make_exception_ptr(std::runtime_error("boom"))),
     "Error: std::runtime_error: boom", "Error: std::runtime_error: boom"},
    {"NestedExceptionArgument", "{E}", Values(Nested()),
     "std::runtime_error: lookup failed\n ---> std::out_of_range: index 7\n   --- End of inner exception "
     "stack "
     "trace ---",
     "std::runtime_error: lookup failed\n ---> std::out_of_range: index 7\n   --- End of inner exception "
     "stack "
     "trace ---"},
    {"RoundTripDateTime", "from {TimestampUtc:o}", Values(Utc(2026, 1, 31, 14, 5, 9, 42ms)),
     "from 2026-01-31T14:05:09.0420000Z", "from 2026-01-31T14:05:09.0420000Z"},
    {"DefaultDateTime", "{T}", Values(Utc(2026, 1, 31, 14, 5, 9, 42ms)), "01/31/2026 14:05:09",
     "01/31/2026 14:05:09"},
    {"CustomDateTime", "{T:yyyy-MM-ddTHH:mm:ss.fffZ}", Values(Utc(2026, 12, 31, 23, 59, 59, 999'999'999ns)),
     "2026-12-31T23:59:59.999Z", "2026-12-31T23:59:59.999Z"},
    {"SystemClockTimePoint", "{T:s}",
     Values(std::chrono::sys_days(std::chrono::year(2024) / 2 / 29) + std::chrono::hours(6)),
     "2024-02-29T06:00:00", "2024-02-29T06:00:00"},
    {"TimeSpans", "{A} {B} {C} {D}",
     Values(2500ms, std::chrono::hours(26) + 3min + 4s, -1500ms, std::chrono::nanoseconds(0)),
     "00:00:02.5000000 1.02:03:04 -00:00:01.5000000 00:00:00",
     "00:00:02.5000000 1.02:03:04 -00:00:01.5000000 00:00:00"},
    {"BraceEscapes", "{{literal}} {Value} }} {{{Value}}}", Values(5), "{literal} 5 } {5}",
     "{literal} 5 } {5}"},
    {"MissingArgumentShownAsWritten", "A {First} B {Second:X4}", Values(1), "A 1 B {Second:X4}",
     "A 1 B {Second:X4}"},
    {"ExtraArgumentsDropped", "Only {One}", Values(1, 2, 3), "Only 1", "Only 1"},
    {"NoPlaceholders", "Application terminated unexpectedly", Values(), "Application terminated unexpectedly",
     "Application terminated unexpectedly"},
    {"MalformedTokensAreText", "{ x} {a b} {} {1.5} {open", Values(1), "{ x} {a b} {} {1.5} {open",
     "{ x} {a b} {} {1.5} {open"},
    {"BraceInsideTokenRestarts", "{a{B}", Values(7), "{a7", "{a7"},
    {"LoneClosingBrace", "a } b {V}", Values(1), "a } b 1", "a } b 1"},
    {"Alignment", "[{N,5}][{M,-5}][{L,2}]", Values("ab", 7, "long"), "[   ab][7    ][long]",
     "[ \"ab\"][7    ][\"long\"]"},
    {"DestructuringHintIgnored", "{@Value} {$Other}", Values(1, 2), "1 2", "1 2"},
    {"RepeatedNameKeepsLastValue", "{A} {A}", Values(1, 2), "2 2", "2 2"},
    {"UnknownFormatKeepsDefault", "{V:Q} {D:zz}", Values(3, 1.5), "3 1.5", "3 1.5"},
    {"Utf8Text", "Kamera {Name} – {N,3}", Values("Überblick", "é"), "Kamera Überblick –   é",
     "Kamera \"Überblick\" – \"é\""},
};

class MessageRenderingTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(MessageRenderingTest, RendersAsGolden) {
    const RenderCase& c = GetParam();
    LogEvent event = LogEvent::FromTemplate({}, LogLevel::Information,
                                            MessageTemplate::Parse(c.messageTemplate), c.values);
    EXPECT_EQ(event.RenderMessage(MessageRenderStyle{true, true}), c.line);
    EXPECT_EQ(event.RenderMessage(), c.plain);
}

INSTANTIATE_TEST_SUITE_P(Templates, MessageRenderingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageTemplateTest, PropertyTokensKeepNameFormatAndAlignment) {
    auto parsed = MessageTemplate::Parse("x {A} {{y}} {B,-3:X8} {C:yyyy-MM-dd HH:mm}");
    const auto& tokens = parsed->PropertyTokens();
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0]->name, "A");
    EXPECT_TRUE(tokens[0]->format.empty());
    EXPECT_EQ(tokens[1]->name, "B");
    EXPECT_EQ(tokens[1]->format, "X8");
    ASSERT_TRUE(tokens[1]->alignment.has_value());
    EXPECT_EQ(tokens[1]->alignment->width, 3);
    EXPECT_TRUE(tokens[1]->alignment->left);
    EXPECT_EQ(tokens[2]->format, "yyyy-MM-dd HH:mm");
}

}  // namespace
}  // namespace Lumiq::Log
