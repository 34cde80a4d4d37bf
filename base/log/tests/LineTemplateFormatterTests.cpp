// Golden tests of whole log lines in the line template, as the console and the log file write them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log/LineTemplateFormatter.hpp"
#include "base/log/LogEvent.hpp"
#include "base/log/MessageTemplate.hpp"

namespace Lumiq::Log {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr std::string_view kContext = "Lumiqhost.SocketServer.SocketMessageReceivedHandler";

system_clock::time_point At(int year, unsigned month, unsigned day, hours h, minutes m, seconds s,
                            nanoseconds fraction = {}) {
    sys_days date = year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day));
    return time_point_cast<system_clock::duration>(date + h + m + s + fraction);
}

// An event as the pipeline hands it to a sink: template values, SourceContext, and the UTC time stamp
// property that the time stamp enricher adds.
LogEvent MakeEvent(LogLevel level, std::string_view context, std::string_view text,
                   std::vector<LogValue> values,
                   system_clock::time_point when = At(2026, 1, 31, 14h, 5min, 9s, 42ms),
                   std::exception_ptr exception = {}) {
    LogEvent event =
        LogEvent::FromTemplate(when, level, MessageTemplate::Parse(text), std::move(values), exception);
    if (!context.empty()) {
        event.AddPropertyIfAbsent({"SourceContext", LogValue::String(std::string(context))});
    }
    event.AddPropertyIfAbsent({"UtcTimestamp", LogValue::DateTime({when, LogDateTime::Kind::Utc})});
    return event;
}

std::string Line(const LogEvent& event,
                 std::string_view outputTemplate = LineTemplateFormatter::kLineTemplate) {
    std::string output;
    LineTemplateFormatter(outputTemplate).Format(event, output);
    return output;
}

// Sets TZ for one test and restores it afterwards.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"); old != nullptr) {
            previous_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    std::optional<std::string> previous_;
};

struct LevelCase {
    LogLevel level;
    const char* written;
};

class LineLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LineLevelTest, WritesTimestampLevelContextAndMessage) {
    const auto [level, written] = GetParam();
    LogEvent event = MakeEvent(level, kContext, "Client {ClientId} sent {Count} bytes",
                               {LogValue::String("abc"), LogValue::Integer(17)});
    EXPECT_EQ(Line(event),
              std::string("2026-01-31T14:05:09.042Z [") + written +
                  "] Lumiqhost.SocketServer.SocketMessageReceivedHandler: Client abc sent 17 bytes\n");
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LineLevelTest,
    ::testing::Values(LevelCase{LogLevel::Trace, "VRB"}, LevelCase{LogLevel::Debug, "DBG"},
                      LevelCase{LogLevel::Information, "INF"}, LevelCase{LogLevel::Warning, "WRN"},
                      LevelCase{LogLevel::Error, "ERR"}, LevelCase{LogLevel::Critical, "FTL"}));

TEST(LineTemplateFormatterTest, LineWithoutContextShowsBlankBeforeColonAndExceptionAfterLine) {
    auto failure = std::make_exception_ptr(std::logic_error("settings are broken"));
    LogEvent event = MakeEvent(LogLevel::Critical, "", "Application terminated unexpectedly", {},
                               At(2026, 1, 31, 14h, 5min, 9s, 42ms), failure);
    EXPECT_EQ(Line(event),
              "2026-01-31T14:05:09.042Z [FTL] : Application terminated unexpectedly\n"
              "std::logic_error: settings are broken\n");
}

// A value from outside (a client's text) never starts a line of its own: its control characters are
// written as the wire escapes them, while the template's own text is kept.
struct ControlCase {
    std::string name;
    std::string value;
    std::string shown;
};

std::ostream& operator<<(std::ostream& out, const ControlCase& controlCase) {
    return out << controlCase.name;
}

class ControlCharactersInValuesTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlCharactersInValuesTest, AreEscapedSoTheLineStaysOne) {
    const ControlCase& c = GetParam();
    LogEvent event = MakeEvent(LogLevel::Warning, kContext, "Received unknown command: {Message}",
                               {LogValue::String(c.value)});
    EXPECT_EQ(Line(event), "2026-01-31T14:05:09.042Z [WRN] " + std::string(kContext) +
                               ": Received unknown command: " + c.shown + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Values, ControlCharactersInValuesTest,
    ::testing::Values(ControlCase{"ForgedLine", "hello\r\n2026-01-01T00:00:00.000Z [FTL] X: forged",
                                  "hello\\r\\n2026-01-01T00:00:00.000Z [FTL] X: forged"},
                      ControlCase{"TerminalEscape", "\x1B[2Jwiped", "\\u001B[2Jwiped"},
                      ControlCase{"TabBackspaceFormFeed", "a\tb\bc\fd", "a\\tb\\bc\\fd"},
                      ControlCase{"NulDelAndNextLine",
                                  std::string("a\0b\x7F"
                                              "c\xC2\x85"
                                              "d",
                                              8),
                                  "a\\u0000b\\u007Fc\\u0085d"},
                      ControlCase{"EscapedJsonIsLeftAlone", R"({"m":"a\nb\u001B"})", R"({"m":"a\nb\u001B"})"},
                      ControlCase{"PlainUtf8", "caf\xC3\xA9 \xE2\x86\x90", "caf\xC3\xA9 \xE2\x86\x90"}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

TEST(LineTemplateFormatterTest, ExceptionAfterTheMessageKeepsItsLines) {
    auto failure = std::make_exception_ptr(std::runtime_error("first\nsecond"));
    LogEvent event =
        MakeEvent(LogLevel::Error, kContext, "An error occurred while deserializing message {Message}",
                  {LogValue::String("x\ny")}, At(2026, 1, 31, 14h, 5min, 9s, 42ms), failure);
    EXPECT_EQ(Line(event), "2026-01-31T14:05:09.042Z [ERR] " + std::string(kContext) +
                               ": An error occurred while deserializing message x\\ny\n"
                               "std::runtime_error: first\nsecond\n");
}

TEST(LineTemplateFormatterTest, OtherPropertiesAreEscapedAndTheTemplateTextIsKept) {
    LogEvent event = MakeEvent(LogLevel::Information, "Ctx\nFake", "m", {});
    EXPECT_EQ(Line(event, "{SourceContext}|{NewLine}|{Message}"), "Ctx\\nFake|\n|m");
}

TEST(LineTemplateFormatterTest, MessageShowsTextUnquotedAndSequencesAsJson) {
    LogEvent event =
        MakeEvent(LogLevel::Information, "Lumiqhost.Program", "Props {Names} of {Model} at {Rate:F2}",
                  {MakeLogValue(std::vector<std::string>{"Av", "Tv"}), LogValue::String("EOS R5"),
                   LogValue::Floating(1.005)});
    EXPECT_EQ(Line(event),
              "2026-01-31T14:05:09.042Z [INF] Lumiqhost.Program: Props [\"Av\",\"Tv\"] of EOS R5 at 1.00\n");
}

TEST(LineTemplateFormatterTest, UtcTimestampIgnoresTheMachineTimeZoneAndTruncatesMilliseconds) {
    ScopedTimeZone zone("LQT-9");  // nine hours east of UTC
    LogEvent event =
        MakeEvent(LogLevel::Warning, "C", "late", {}, At(2026, 12, 31, 23h, 59min, 59s, 999'999'900ns));
    EXPECT_EQ(Line(event), "2026-12-31T23:59:59.999Z [WRN] C: late\n");
}

TEST(LineTemplateFormatterTest, TimestampTokenShowsLocalTimeWithOffset) {
    ScopedTimeZone zone("LQT-2");  // two hours east of UTC
    LogEvent event = MakeEvent(LogLevel::Information, "C", "x", {}, At(2026, 1, 31, 23h, 5min, 9s));
    EXPECT_EQ(Line(event, "{Timestamp:yyyy-MM-dd HH:mm:ss zzz}|{Timestamp:o}"),
              "2026-02-01 01:05:09 +02:00|2026-02-01T01:05:09.0000000+02:00");
}

TEST(LineTemplateFormatterTest, OutputTemplateTokens) {
    LogEvent event = MakeEvent(LogLevel::Information, "Ctx", "m {V}", {LogValue::Integer(0x2A)});
    struct Case {
        const char* outputTemplate;
        const char* expected;
    };
    const Case cases[] = {
        {"{Level}|{Level:w3}|{Level:u}|{Level:u1}", "Information|inf|INFORMATION|I"},
        {"[{Missing}]|[{Missing,3}]|{SourceContext:u}", "[]|[   ]|CTX"},
        {"{Message}|{Message:l}|{V:X4}", "m 42|m 42|002A"},
        {"[{Level,-5:u3}][{SourceContext,5}]", "[INF  ][  Ctx]"},
        {"{{{Level:u3}}}{NewLine}{Exception}", "{INF}\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Line(event, c.outputTemplate), c.expected) << c.outputTemplate;
    }
}

}  // namespace
}  // namespace Lumiq::Log
