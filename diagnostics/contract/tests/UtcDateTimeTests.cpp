#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {
namespace {

using namespace std::chrono;

system_clock::time_point At(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(UtcDateTimeTest, WritesIsoTextWithTheShortestFraction) {
    struct Case {
        system_clock::time_point instant;
        const char* text;
    };
    const Case cases[] = {
        {At(2024, 5, 6, 7, 8, 9), "2024-05-06T07:08:09Z"},
        {At(2024, 5, 6, 7, 8, 9) + milliseconds{120}, "2024-05-06T07:08:09.12Z"},
        {At(2024, 5, 6, 7, 8, 9) + milliseconds{5}, "2024-05-06T07:08:09.005Z"},
        {At(2024, 5, 6, 7, 8, 9) + nanoseconds{100}, "2024-05-06T07:08:09.0000001Z"},
        {At(2024, 5, 6, 7, 8, 9) + nanoseconds{999'999'999}, "2024-05-06T07:08:09.9999999Z"},
        {At(2024, 5, 6, 7, 8, 9) + nanoseconds{99}, "2024-05-06T07:08:09Z"},
        {At(2024, 2, 29, 23, 59, 59), "2024-02-29T23:59:59Z"},
        {At(1970, 1, 1, 0, 0, 0), "1970-01-01T00:00:00Z"},
        {At(1969, 12, 31, 23, 59, 59) + milliseconds{500}, "1969-12-31T23:59:59.5Z"},
        {At(2200, 12, 31, 0, 0, 0), "2200-12-31T00:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UtcDateTime(c.instant).ToIsoText(), c.text);
        EXPECT_EQ(DiagnosticsJsonContext::Default().Serialize(UtcDateTime(c.instant)),
                  std::string("\"") + c.text + "\"");
        EXPECT_EQ(DiagnosticsJsonContext::Default().Serialize(std::optional<UtcDateTime>(c.instant)),
                  std::string("\"") + c.text + "\"");
    }
    EXPECT_EQ(DiagnosticsJsonContext::Default().Serialize(std::optional<UtcDateTime>()), "null");
}

TEST(UtcDateTimeTest, ReadsOnlyTheWrittenForm) {
    const auto base = At(2024, 5, 6, 7, 8, 9);
    struct Case {
        const char* text;
        std::optional<system_clock::time_point> instant;
    };
    const Case cases[] = {
        {"2024-05-06T07:08:09Z", base},
        {"2024-05-06T07:08:09.12Z", base + milliseconds{120}},
        {"2024-05-06T07:08:09.1234567Z", base + nanoseconds{123'456'700}},
        {"2024-05-06T07:08:09.12345678Z", std::nullopt},
        {"2024-05-06T07:08:09.Z", std::nullopt},
        {"2024-05-06T07:08:09", std::nullopt},
        {"2024-05-06T07:08:09+00:00", std::nullopt},
        {"2024-05-06 07:08:09Z", std::nullopt},
        {"2023-02-29T07:08:09Z", std::nullopt},
        {"2024-05-06T24:00:00Z", std::nullopt},
        {"2024-05-06T07:08:09Zx", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<UtcDateTime> read = UtcDateTime::FromIsoText(c.text);
        ASSERT_EQ(read.has_value(), c.instant.has_value());
        if (read) {
            EXPECT_EQ(read->Instant(), *c.instant);
        }
    }
    EXPECT_EQ(
        DiagnosticsJsonContext::Default().Deserialize<UtcDateTime>(R"("2024-05-06T07:08:09.12Z")").Instant(),
        base + milliseconds{120});
    EXPECT_THROW(DiagnosticsJsonContext::Default().Deserialize<UtcDateTime>("1714979289"),
                 Lumiq::Json::JsonReadException);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Contracts::Json
