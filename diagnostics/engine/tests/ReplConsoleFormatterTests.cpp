/*
 * Checks how ReplConsoleFormatter turns a logged API message into console text: one raw "API:"
 * line, or a header starting with an arrow and the indented JSON below it. A test logs a message
 * into a capturing sink and then has the captured event formatted. The formatter and the tests
 * share one ReplState, so setting raw output or beginning and ending a dispatch there changes the
 * next text. Time moves just when a test advances the fake clock, which makes the expected
 * milliseconds exact.
 */
#include "diagnostics/engine/Repl/Output/ReplConsoleFormatter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base/log/LineTemplateFormatter.hpp"
#include "diagnostics/engine/Logging/LoggerApiExtensions.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "testing/FakeMonotonicClock.hpp"

namespace Lumiqhost::Diagnostics::Repl::Output {
namespace {

using std::chrono::milliseconds;

class ReplConsoleFormatterTest : public ::testing::Test {
  protected:
    // The console text of the one event `log` writes.
    template <class Log>
    std::string Show(Log log) {
        // A test may call this twice; without the clearing, the second text would contain the
        // first event as well.
        capture_.sink->Clear();
        log();
        const auto events = capture_.sink->Events();
        EXPECT_EQ(events.size(), 1u);
        std::string output;
        for (const auto& event : events) {
            formatter_.Format(event, output);
        }
        return output;
    }
    std::string ShowApi(const std::string& json) {
        return Show([&] { Logging::LoggerApiExtensions::LogApi(capture_.Logger("Test"), json); });
    }

    Diagnostics::DiagnosticsApiCapture capture_;
    // state_ takes the clock and formatter_ takes state_, so these members must stay declared in
    // this order.
    Lumiq::Testing::FakeMonotonicClock clock_{5'000'000'000};
    std::shared_ptr<ReplState> state_ = std::make_shared<ReplState>(false, clock_);
    ReplConsoleFormatter formatter_{std::make_shared<const Logging::DiagnosticsConsoleFormatter>(
                                        std::make_shared<const Lumiq::Log::LineTemplateFormatter>()),
                                    state_};
};

constexpr const char* kResponse =
    R"({"id":"repl_3","result":{"n":1},"kind":"response","ok":true,"error":null})";

TEST_F(ReplConsoleFormatterTest, RawOutputIsOneApiLine) {
    state_->SetRawOutput(true);
    EXPECT_EQ(ShowApi(kResponse), std::string("API:") + kResponse + "\n");
}

TEST_F(ReplConsoleFormatterTest, PrettyOutputIsTheHeaderAndTheJsonIndentedByTwo) {
    state_->BeginDispatch();
    // No EndDispatch follows, so the header's time is that of the dispatch still open: 142 ms
    // since it began.
    clock_.Advance(milliseconds(142));
    EXPECT_EQ(ShowApi(kResponse),
              "\xE2\x86\x90 response  id=repl_3  ok=true  (142ms)\n"
              "{\n"
              "  \"id\": \"repl_3\",\n"
              "  \"result\": {\n"
              "    \"n\": 1\n"
              "  },\n"
              "  \"kind\": \"response\",\n"
              "  \"ok\": true,\n"
              "  \"error\": null\n"
              "}\n");
}

struct HeaderCase {
    const char* name;
    std::string json;
    bool dispatching;            // a dispatch is in progress (begun 7 ms ago)
    // -1 means no dispatch has finished; 0 is a real dispatch that ended without the clock moving.
    std::int64_t lastElapsedMs;  // how long the last finished dispatch took
    std::string header;
};

class ReplConsoleFormatterHeaderTest : public ReplConsoleFormatterTest,
                                       public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ReplConsoleFormatterHeaderTest, ShowsTheEnvelopesPartsAndTheTiming) {
    // The finished dispatch comes first, so that its time is already known when the next one
    // begins. With 25 and dispatching set, the state has seen both 25 ms and 7 ms, and the header
    // must show 7.
    if (GetParam().lastElapsedMs >= 0) {
        state_->BeginDispatch();
        clock_.Advance(milliseconds(GetParam().lastElapsedMs));
        state_->EndDispatch("before", "ping");
    }
    if (GetParam().dispatching) {
        state_->BeginDispatch();
        clock_.Advance(milliseconds(7));
    }
    const std::string output = ShowApi(GetParam().json);
    // Compares up to the first line break, so a break let through from the envelope's own text
    // would cut the header short and fail the test.
    EXPECT_EQ(output.substr(0, output.find('\n')), GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    Envelopes, ReplConsoleFormatterHeaderTest,
    ::testing::Values(
        HeaderCase{"EventUsesLastDispatchTime",
                   R"({"method":"diag_event","kind":"event","id":null,"ok":null})", false, 25,
                   "\xE2\x86\x90 event  method=diag_event  (25ms)"},
        HeaderCase{"ActiveDispatchWinsOverLast", R"({"id":"a","kind":"response","ok":false})", true, 25,
                   "\xE2\x86\x90 response  id=a  ok=false  (7ms)"},
        HeaderCase{"NoTimingBeforeAnyDispatch", R"({"id":"a","kind":"response","ok":true})", false, -1,
                   "\xE2\x86\x90 response  id=a  ok=true"},
        HeaderCase{"NoTimingAfterDispatchUnderOneMs", R"({"id":"a","kind":"response","ok":true})", false, 0,
                   "\xE2\x86\x90 response  id=a  ok=true"},
        HeaderCase{"MissingKindAndNonTextMembers", R"({"id":7,"method":null})", false, -1, "\xE2\x86\x90 ?"},
        HeaderCase{"JsonThatIsNoObject", R"([1,2])", false, -1, "\xE2\x86\x90 ?"},
        HeaderCase{"ControlCharactersOfTheTextsEscaped",
                   R"({"id":"e\u001b[31mX","kind":"resp\nonse","method":"m\u0007","ok":true})", false, -1,
                   "\xE2\x86\x90 resp\\nonse  id=e\\u001B[31mX  method=m\\u0007  ok=true"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FallbackCase {
    const char* name;
    std::string message;
};

class ReplConsoleFormatterFallbackTest : public ReplConsoleFormatterTest,
                                         public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ReplConsoleFormatterFallbackTest, KeepsTheRawForm) {
    // The fixture leaves raw output off, so the "API:" form here is what pretty mode falls back
    // to.
    EXPECT_EQ(ShowApi(GetParam().message), "API:" + GetParam().message + "\n");
}

// An "ok" given as text sends the whole message to the raw form, unlike a null "ok", which the
// header merely omits.
INSTANTIATE_TEST_SUITE_P(Messages, ReplConsoleFormatterFallbackTest,
                         ::testing::Values(FallbackCase{"NotJson", "not json {"},
                                           FallbackCase{"OkIsNoBoolean",
                                                        R"({"kind":"response","ok":"yes"})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An event raised on another thread while the REPL's dispatch runs (a speed test's live event) shows the
// dispatch's time so far; after the dispatch, the next one shows the finished dispatch's time.
TEST_F(ReplConsoleFormatterTest, EventFromAnotherThreadDuringADispatch) {
    const std::string event = R"({"method":"diag_event","kind":"event"})";
    std::string during;
    std::string after;
    state_->BeginDispatch();
    clock_.Advance(milliseconds(30));
    std::thread([&] { during = ShowApi(event); }).join();
    clock_.Advance(milliseconds(5));
    state_->EndDispatch("repl_9", "run_speed_test");
    // These 500 ms come after EndDispatch and must not count: the finished time stays 30 + 5 = 35
    // ms.
    clock_.Advance(milliseconds(500));
    std::thread([&] { after = ShowApi(event); }).join();
    EXPECT_TRUE(during.starts_with("\xE2\x86\x90 event  method=diag_event  (30ms)\n")) << during;
    EXPECT_TRUE(after.starts_with("\xE2\x86\x90 event  method=diag_event  (35ms)\n")) << after;
}

TEST_F(ReplConsoleFormatterTest, OrdinaryLinesLookTheSameInBothModes) {
    const auto log = [&] { capture_.Logger("Lumiqhost.Test").Information("Camera {Index} ready", 2); };
    const std::string pretty = Show(log);
    state_->SetRawOutput(true);
    const std::string raw = Show(log);
    EXPECT_EQ(pretty, raw);
    EXPECT_NE(pretty.find("[INF] Lumiqhost.Test: Camera 2 ready\n"), std::string::npos) << pretty;
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Repl::Output
