/*
 * Checks the console text made from captured log events, where a line starting with "API:" must
 * come from a real API event and from nothing else. Events are written through the real response
 * writer or a plain logger, and then formatted together into one string. The first tests fix the
 * shape of API lines, the later ones make sure that logged values and exception texts cannot start
 * such a line.
 */
#include "diagnostics/engine/Logging/DiagnosticsConsoleFormatter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/log/LineTemplateFormatter.hpp"
#include "diagnostics/contract/results/PingResult.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"

namespace Lumiqhost::Diagnostics::Logging {
namespace {

using Diagnostics::DiagnosticsApiCapture;

class DiagnosticsConsoleFormatterTest : public ::testing::Test {
  protected:
    // Formats everything captured since the test began into one string, in the order it was
    // written.
    std::string FormatAll() {
        std::string output;
        for (const auto& event : capture_.sink->Events()) {
            formatter_.Format(event, output);
        }
        return output;
    }

    DiagnosticsApiCapture capture_;
    DiagnosticsConsoleFormatter formatter_{std::make_shared<const Lumiq::Log::LineTemplateFormatter>()};
};

TEST_F(DiagnosticsConsoleFormatterTest, ApiEventIsTheJsonBehindApiWhateverItsLevel) {
    capture_.writer->WriteErrorAsync("a", "unknown_method", "Unknown method 'x'.");
    // Neither the writer nor its category is involved here: the API template alone makes this
    // Warning an API line.
    capture_.Logger("Test").Warning(LoggerApiExtensions::kApiTemplate, std::string("{\"id\":\"w\"}"));
    EXPECT_EQ(
        FormatAll(),
        "API:{\"id\":\"a\",\"error\":{\"code\":\"unknown_method\",\"message\":\"Unknown method "
        "\\u0027x\\u0027.\"},\"kind\":\"response\",\"ok\":false,\"method\":null,\"result\":null,\"data\":"
        "null}\n"
        "API:{\"id\":\"w\"}\n");
}

TEST_F(DiagnosticsConsoleFormatterTest, ResponseEndsWithTheFixedMembers) {
    capture_.writer->WriteResponseAsync("p", std::make_shared<Contracts::Results::PingResult>());
    const std::string output = FormatAll();
    // Only the start and the end are compared, because the timestamp between them changes with
    // each run.
    EXPECT_TRUE(output.starts_with("API:{\"id\":\"p\",\"result\":{\"timestampUtc\":")) << output;
    EXPECT_TRUE(output.ends_with(
        ",\"kind\":\"response\",\"ok\":true,\"method\":null,\"error\":null,\"data\":null}\n"))
        << output;
}

TEST_F(DiagnosticsConsoleFormatterTest, ValuesThatWouldStartApiLinesStayOnTheirOwnLine) {
    capture_.Logger("Lumiqhost.Test").Information("Camera said {Text}", std::string("x\nAPI:{}\nAPI:"));
    const std::string output = FormatAll();
    // The value's line breaks come out as a backslash and an n, so the whole message stays on one
    // line.
    EXPECT_NE(output.find("Lumiqhost.Test: Camera said x\\nAPI:{}\\nAPI:\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("\nAPI:"), std::string::npos) << output;
    // The search above needs a line break before "API:", so the very first line is checked
    // separately.
    EXPECT_FALSE(output.starts_with("API:"));
}

TEST_F(DiagnosticsConsoleFormatterTest, ExceptionTextLinesAreGuardedToo) {
    capture_.Logger("Lumiqhost.Test")
        .Error(std::make_exception_ptr(std::runtime_error("bad\nAPI:{\"ok\":true}")), "Failed");
    const std::string output = FormatAll();
    // Exception text keeps its real line breaks; a leading space is what stops its second line
    // from starting with "API:".
    EXPECT_NE(output.find("\n API:{\"ok\":true}"), std::string::npos) << output;
    EXPECT_EQ(output.find("\nAPI:"), std::string::npos) << output;
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Logging
