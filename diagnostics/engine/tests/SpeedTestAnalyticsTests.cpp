// The speed test's run collector, error table, shot timeline and latency trend.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsRunCollector.hpp"
#include "diagnostics/engine/Features/SpeedTest/LatencyTrendService.hpp"
#include "diagnostics/engine/Features/SpeedTest/ShotTimeline.hpp"
#include "diagnostics/engine/Services/DiagnosticsErrorService.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "edsdk/EDSDK.h"
#include "testing/ManualWallClock.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {
namespace {

using Contracts::Json::DiagnosticsJsonContext;
using Contracts::Results::SpeedTest::DiagCaptureDerivedTimings;
using Contracts::Results::SpeedTest::DiagError;
using Contracts::Results::SpeedTest::DiagEvent;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Used both to create the collector's logger and to look up what it logged; the two must agree or
// the lookup would find no messages.
constexpr std::string_view kCollectorCategory =
    "Lumiqhost.Diagnostics.Features.SpeedTest.DiagnosticsRunCollector";

// 2026-03-04 05:00:00 UTC, with no fraction of a second. The shot id test relies on it: this time
// appears there as `20260304050000000`.
std::chrono::system_clock::time_point Start() {
    return std::chrono::system_clock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 3 / 4)) +
           std::chrono::hours(5);
}

class RunCollectorTest : public ::testing::Test {
  protected:
    // Reads `clock_` on each call instead of capturing a time, so an `Advance` in a test shows in
    // the next event. The function holds `this`, so it must not outlive the fixture.
    Services::UtcClock Clock() {
        return [this] { return clock_.Now(); };
    }
    // The sink copies each event into `sent_`, where tests can check what was emitted and in what
    // order, apart from what the collector itself keeps.
    DiagnosticsRunCollector MakeCollector() {
        return DiagnosticsRunCollector([this](const DiagEvent& event) { sent_.push_back(event); },
                                       capture_.Logger(kCollectorCategory), Clock());
    }

    Lumiq::Testing::ManualWallClock clock_{Start()};
    Diagnostics::DiagnosticsApiCapture capture_;
    std::vector<DiagEvent> sent_;
};

TEST_F(RunCollectorTest, SpansEmitStartAndDoneEventsAndKeepOnlyCompletedCopies) {
    auto collector = MakeCollector();
    const auto pending = collector.StartSpan("capture");
    // The extra 999 microseconds show that durations are cut to whole milliseconds: 1500.999 ms
    // must give 1500, where rounding would give 1501.
    clock_.Advance(milliseconds(1500) + std::chrono::microseconds(999));
    const auto ok = collector.CompleteSpan(pending, "ok", std::nullopt);
    const auto failed = collector.StartSpan("capture");
    const auto error = collector.CompleteSpan(failed, "error", "device_busy");

    // Completing a span returns a new record and leaves the one passed in unchanged, so `pending`
    // still has its first status. Only the span id ties the two together.
    EXPECT_EQ(pending.Status(), "pending");
    EXPECT_EQ(pending.SpanId().size(), 32u);
    EXPECT_EQ(ok.DurationMs(), 1500);
    EXPECT_EQ(ok.StartedAt().Instant(), Start());
    EXPECT_EQ(ok.SpanId(), pending.SpanId());
    EXPECT_EQ(error.ErrorCode(), "device_busy");
    EXPECT_NE(error.SpanId(), ok.SpanId());
    // Two spans were started and two completed. A collector that also kept the pending records
    // would hold four.
    ASSERT_EQ(collector.Spans().size(), 2u);
    ASSERT_EQ(sent_.size(), 4u);
    // The start event carries the time before the clock moved. The four events are start and done
    // of the first span, then start and done of the second, which is why the checks below use
    // positions 1 and 3.
    EXPECT_EQ(sent_[0].AllFields(), (DiagEvent::Fields{Start(), "STEP_START", "info", "Starting capture",
                                                       pending.SpanId(), std::nullopt}));
    EXPECT_EQ(sent_[1].Type(), "STEP_DONE");
    EXPECT_EQ(sent_[1].Severity(), "info");
    EXPECT_EQ(sent_[1].Message(), "Completed capture: ok");
    EXPECT_EQ(sent_[3].Severity(), "error");
    EXPECT_EQ(sent_[3].Message(), "Completed capture: error");
    EXPECT_EQ(sent_[3].SpanId(), error.SpanId());
}

TEST_F(RunCollectorTest, BusyRetriesAddUpPerSpanAndInTotalIgnoringZero) {
    auto collector = MakeCollector();
    const auto span = collector.StartSpan("capture");
    // Counts are kept by span id while the span is open and read when it completes. Zero and
    // negative counts are ignored: 2, 0, -4 and 3 give 5, where a plain sum would give 1.
    collector.RecordBusyRetries(span.SpanId(), 2);
    collector.RecordBusyRetries(span.SpanId(), 0);
    collector.RecordBusyRetries(span.SpanId(), -4);
    collector.RecordBusyRetries(span.SpanId(), 3);
    const auto other = collector.StartSpan("cleanup");

    EXPECT_EQ(collector.CompleteSpan(span, "ok", std::nullopt).Retries(), 5);
    // A span without recorded retries reports 0, not the total of the run.
    EXPECT_EQ(collector.CompleteSpan(other, "ok", std::nullopt).Retries(), 0);
    EXPECT_EQ(collector.TotalBusyRetries(), 5);
}

TEST_F(RunCollectorTest, SummaryCountsAFailedSpanAndItsErrorBothAsErrors) {
    auto collector = MakeCollector();
    collector.CompleteSpan(collector.StartSpan("preparation"), "ok", std::nullopt);
    const auto capture = collector.StartSpan("capture");
    // Adding an error also emits an event. With the done event of the failed span below, one
    // failure therefore gives two events of severity `error`.
    collector.AddError(Services::DiagnosticsErrorService::NormalizeEdsdkError(EDS_ERR_DEVICE_BUSY));
    collector.CompleteSpan(capture, "error", "device_busy");
    collector.AddEvent("EDS_OBJECT", "warning", "object", std::nullopt, std::nullopt);

    // Six events in total: two starts, two dones, the added error and the object event. The 2 is
    // the error count, made up of the added error and the failed span's done event.
    EXPECT_EQ(collector.BuildEventsSummary().AllFields(),
              (Contracts::Results::SpeedTest::DiagEventsSummary::Fields{6, 1, 2, 1, 0, 0}));
    // Position 3 follows start, done and start. The error event has no span id although the
    // capture span was still open.
    EXPECT_EQ(sent_[3].AllFields(),
              (DiagEvent::Fields{Start(), "ERROR", "error", "Camera is busy.", std::nullopt, std::nullopt}));
    ASSERT_EQ(collector.Errors().size(), 1u);
    // A collector without a sink and without a logger is valid, and its summary is zero and not a
    // failure.
    EXPECT_EQ(DiagnosticsRunCollector(nullptr, std::nullopt).BuildEventsSummary().Total(), 0);
}

TEST_F(RunCollectorTest, AFailingSinkIsLoggedAndTheEventStaysRecorded) {
    // The sink throws on each event. The collector must catch that, since a broken output may not
    // end the run being measured.
    DiagnosticsRunCollector collector([](const DiagEvent&) { throw std::runtime_error("writer down"); },
                                      capture_.Logger(kCollectorCategory), Clock());
    const auto span = collector.StartSpan("download");
    collector.CompleteSpan(span, "ok", std::nullopt);

    // One log entry for each failed emit: the start event and the done event give two.
    EXPECT_EQ(
        capture_.Messages(kCollectorCategory, Lumiq::Log::LogLevel::Error),
        (std::vector<std::string>{"Failed to emit diagnostics event", "Failed to emit diagnostics event"}));
    EXPECT_EQ(collector.BuildEventsSummary().Total(), 2);
    EXPECT_EQ(collector.Spans().size(), 1u);
    // Without a logger the failure has nowhere to be reported, yet it must still not reach the
    // caller.
    DiagnosticsRunCollector silent([](const DiagEvent&) { throw std::runtime_error("writer down"); },
                                   std::nullopt, Clock());
    EXPECT_NO_THROW(silent.StartSpan("download"));
}

TEST_F(RunCollectorTest, FindingsAreCompactObjectsWithCodeAndMessageFirst) {
    auto collector = MakeCollector();
    collector.AddFinding("cleanup_not_found", "Captured file not found on camera for deletion.");
    collector.AddFinding("host_finalize_slow",
                         "Host finalize phase is slow; check local disk load or scanning software.",
                         [](Lumiq::Json::JsonWriter& writer) {
                             writer.Key("shotId");
                             writer.String("shot-1");
                             writer.Key("hostFinalizeMs");
                             writer.Int64(1201);
                         });

    const auto findings = collector.Findings();
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].ToJsonText(),
              R"({"code":"cleanup_not_found","message":"Captured file not found on camera for deletion."})");
    // The extra members follow in the order the callback wrote them, and the number stays a JSON
    // number without quotes.
    EXPECT_EQ(findings[1].ToJsonText(),
              R"({"code":"host_finalize_slow","message":"Host finalize phase is slow; check local disk load )"
              R"(or scanning software.","shotId":"shot-1","hostFinalizeMs":1201})");
    EXPECT_TRUE(collector.Recommendations().empty());
}

struct ErrorCase {
    // Becomes part of the generated test name, so it must be unique in the suite and may hold only
    // letters, digits and underscores. `PrintTo` shows it in failures in place of the whole
    // record.
    std::string name;
    std::uint32_t edsError;
    std::string json;
    friend void PrintTo(const ErrorCase& value, std::ostream* out) { *out << value.name; }
};

class ErrorTableTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTableTest, MapsTheCodeToItsRecord) {
    const DiagError error = Services::DiagnosticsErrorService::NormalizeEdsdkError(GetParam().edsError);
    // The full JSON text is compared, so a changed member order or an additional member fails as
    // well as a wrong value.
    EXPECT_EQ(DiagnosticsJsonContext::Default().Serialize(error), GetParam().json);
}

// The first three codes have entries of their own. The last two fall back to `edsdk_error`, which
// names the code as eight upper-case hex digits padded with zeros, so 0x02 becomes `0x00000002`.
// `UnlistedNeighbour` shows that a code close to a listed one does not borrow its entry.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorTableTest,
    ::testing::Values(
        ErrorCase{
            "DeviceBusy", 0x81,
            R"({"code":"device_busy","message":"Camera is busy.","retryable":true,"recoverable":true})"},
        ErrorCase{"DeviceNotFound", 0x80,
                  R"({"code":"camera_not_found","message":"Camera not found.","retryable":false,)"
                  R"("recoverable":true})"},
        ErrorCase{"CardProtected", 0x8D08,
                  R"({"code":"take_picture_card_protected","message":"Card is write-protected.",)"
                  R"("retryable":false,"recoverable":false})"},
        ErrorCase{"UnlistedSmall", 0x02,
                  R"({"code":"edsdk_error","message":"EDSDK error: 0x00000002","retryable":false,)"
                  R"("recoverable":false})"},
        ErrorCase{"UnlistedNeighbour", 0x8D02,
                  R"({"code":"edsdk_error","message":"EDSDK error: 0x00008D02","retryable":false,)"
                  R"("recoverable":false})"}),
    [](const auto& info) { return info.param.name; });

// Which marks a shot got, and how long after T0 its record is built.
struct TimelineCase {
    std::string name;
    bool t2;
    bool t3to5;
    // Measured from the shot's start and not from its last mark.
    milliseconds builtAfter;
    std::optional<std::string> statusDetail;
    bool eventTimeout;
    friend void PrintTo(const TimelineCase& value, std::ostream* out) { *out << value.name; }
};

class ShotTimelineTableTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(ShotTimelineTableTest, StatusDetailAndEventTimeoutFollowTheMissingMarks) {
    Lumiq::Testing::ManualWallClock clock(Start());
    ShotTimeline timeline([&] { return clock.Now(); });
    // Start and command return are marked in each case, 40 ms apart, so the trigger time is 40
    // whatever else is missing.
    timeline.MarkShotStart();
    clock.Advance(milliseconds(40));
    timeline.MarkCommandReturned();
    if (GetParam().t2) {
        timeline.MarkFirstRelatedEvent(kEdsObjectEvent_DirItemRequestTransfer);
    }
    if (GetParam().t3to5) {
        timeline.MarkDownloadStart();
        timeline.MarkDownloadComplete();
        timeline.MarkHostFinalizeComplete();
    }
    // Sets an absolute time, so the 40 ms above are not added on top: `seconds(6)` means exactly
    // 6000 ms after the start.
    clock.Set(Start() + GetParam().builtAfter);

    const auto shot = timeline.BuildShotTimeline("FAIL");
    EXPECT_EQ(shot.StatusDetail(), GetParam().statusDetail);
    EXPECT_EQ(shot.EventTimeout(), GetParam().eventTimeout);
    EXPECT_EQ(shot.Status(), "FAIL");
    EXPECT_EQ(shot.Timings().TriggerAckMs(), 40);
}

// The timeout needs both a missing T2 and more than six seconds since the start: 6000 ms is not
// enough, 6001 ms is. `AllSix` is built after 30 seconds and has no timeout because its T2 is
// there. Missing marks are listed in order, with `event_timeout` after them.
INSTANTIATE_TEST_SUITE_P(
    Marks, ShotTimelineTableTest,
    ::testing::Values(TimelineCase{"AllSix", true, true, seconds(30), std::nullopt, false},
                      TimelineCase{"NoT2SevenSecondsOn", false, true, seconds(7), "missing_t2,event_timeout",
                                   true},
                      TimelineCase{"NoT2SixSecondsOn", false, true, seconds(6), "missing_t2", false},
                      TimelineCase{"NoT2JustPastSix", false, true, seconds(6) + milliseconds(1),
                                   "missing_t2,event_timeout", true},
                      TimelineCase{"NoT2ToT5", false, false, seconds(3),
                                   "missing_t2,missing_t3,missing_t4,missing_t5", false}),
    [](const auto& info) { return info.param.name; });

TEST(ShotTimelineTest, TheFirstRelatedEventKeepsItsCodeAndTimeWhileLaterOnesAddFlags) {
    Lumiq::Testing::ManualWallClock clock(Start());
    ShotTimeline timeline([&] { return clock.Now(); });
    timeline.MarkShotStart();
    clock.Advance(milliseconds(340));
    timeline.MarkFirstRelatedEvent(kEdsObjectEvent_DirItemRequestTransfer);
    clock.Advance(milliseconds(100));
    // The second event comes at 440 ms and may only add its flag. If it replaced the first, the
    // code would change and T2 would move from 340 to 440 ms.
    timeline.MarkFirstRelatedEvent(kEdsObjectEvent_DirItemCreated);

    const auto shot = timeline.BuildShotTimeline("PASS");
    EXPECT_EQ(shot.FirstRelatedEventCode(), kEdsObjectEvent_DirItemRequestTransfer);
    EXPECT_TRUE(shot.HadDirItemCreated());
    EXPECT_TRUE(shot.HadDirItemRequestTransfer());
    EXPECT_EQ(shot.T2(), Contracts::Json::UtcDateTime(Start() + milliseconds(340)));
    EXPECT_EQ(shot.Timings().CameraToEventMs(), 340);
    // The prefix is `shot-` (5), the start time down to milliseconds (17 digits) and a dash (1),
    // 23 characters in all. The 32 characters after it are checked by length only.
    EXPECT_EQ(shot.ShotId().substr(0, 23), "shot-20260304050000000-");
    EXPECT_EQ(shot.ShotId().size(), 23u + 32u);
}

TEST(ShotTimelineTest, DerivedTimingsTruncateAndStayAbsentWithoutTheirMarks) {
    Lumiq::Testing::ManualWallClock clock(Start());
    ShotTimeline timeline([&] { return clock.Now(); });
    // The shot start is left out on purpose, so whatever is measured from it has to stay empty.
    timeline.MarkDownloadStart();
    clock.Advance(milliseconds(150) + std::chrono::microseconds(999));
    timeline.MarkDownloadComplete();
    clock.Advance(milliseconds(1201));
    timeline.MarkHostFinalizeComplete();

    // 150.999 ms is cut to 150, and the finalize step gives 1201. The four other timings each lack
    // a mark and must be absent, not zero.
    EXPECT_EQ(timeline.BuildDerivedTimings(),
              DiagCaptureDerivedTimings(std::nullopt, std::nullopt, 150, 1201, std::nullopt, std::nullopt));
    const auto shot = timeline.BuildShotTimeline("PASS");
    EXPECT_EQ(shot.StageTimings().TriggerCommand().AllFields(),
              (Contracts::Results::SpeedTest::DiagCaptureStageTiming::Fields{std::nullopt, 0, 0}));
    // T2 is missing here too, but that alone is no timeout; the clock has moved only about 1.35
    // seconds.
    EXPECT_FALSE(shot.EventTimeout());
}

// One PASS sample per end-to-end value; the other timings follow it.
DiagCaptureDerivedTimings Sample(std::int64_t endToEnd, bool withT2 = true) {
    // Each timing is a different fraction of the end-to-end value, so a mixed-up field shows in
    // the result. Divisions drop the remainder: 500 gives 250 to the event, 125 for the download,
    // 50 for the finalize step and 166 as the last value.
    return DiagCaptureDerivedTimings(10, withT2 ? std::optional<std::int64_t>(endToEnd / 2) : std::nullopt,
                                     endToEnd / 4, endToEnd / 10, endToEnd, endToEnd / 3);
}

TEST(LatencyTrendServiceTest, FourPassedShotsGiveNoPercentiles) {
    LatencyTrendService trends;
    for (int i = 1; i <= 4; ++i) {
        trends.RecordShot("EOS Sim", Sample(i * 100), "PASS");
    }
    const auto trend = trends.GetTrend("EOS Sim");
    // Fields not named in the initializer keep their defaults, so this also checks that no
    // percentile is set. Four samples are counted but are one short of the five that percentiles
    // need.
    EXPECT_EQ(trend.AllFields(), (Contracts::Results::SpeedTest::DiagCaptureLatencyTrend::Fields{
                                     .CameraModel = "EOS Sim", .SampleCount = 4}));
    // A model that was never recorded gives an empty trend carrying the requested name, not an
    // error.
    EXPECT_EQ(trends.GetTrend("Other").AllFields(),
              (Contracts::Results::SpeedTest::DiagCaptureLatencyTrend::Fields{.CameraModel = "Other"}));
}

TEST(LatencyTrendServiceTest, FivePassedShotsInAnyOrderGiveTheThirdAndTheLargest) {
    LatencyTrendService trends;
    // Deliberately unsorted. In order they are 100 to 500: the median is position ceil(5 × 0.5) =
    // 3, so 300, and the 95th percentile is ceil(5 × 0.95) = 5, so 500.
    for (const std::int64_t value : {400, 100, 500, 300, 200}) {
        trends.RecordShot("EOS Sim", Sample(value), "PASS");
    }
    const auto trend = trends.GetTrend("EOS Sim");
    EXPECT_EQ(trend.SampleCount(), 5);
    EXPECT_EQ(trend.EndToEndP50Ms(), 300);
    EXPECT_EQ(trend.EndToEndP95Ms(), 500);
    // Each timing has percentiles of its own: 300 / 2 = 150 here, then 500 / 4 = 125 and 300 / 10
    // = 30 below.
    EXPECT_EQ(trend.CameraToEventP50Ms(), 150);
    EXPECT_EQ(trend.DownloadP95Ms(), 125);
    EXPECT_EQ(trend.HostFinalizeP50Ms(), 30);
    // Model names are matched with their case, so this spelling has no samples.
    EXPECT_FALSE(trends.GetTrend("eos sim").EndToEndP50Ms().has_value());
}

struct PercentileCase {
    std::string name;
    int count;
    std::int64_t p50;
    std::int64_t p95;
    friend void PrintTo(const PercentileCase& value, std::ostream* out) { *out << value.name; }
};

class PercentileTest : public ::testing::TestWithParam<PercentileCase> {};

TEST_P(PercentileTest, PicksThePositionCeilingOfNTimesP) {
    std::vector<std::optional<std::int64_t>> values;
    // Filled from the largest down, so the function must do the sorting itself. As the values are
    // 1 to n, the expected result equals the position picked.
    for (int i = GetParam().count; i >= 1; --i) {
        values.emplace_back(i);
    }
    // An absent value must not count towards n. If it did, twenty values would be taken as 21 and
    // the median would move from position 10 to 11.
    values.emplace_back(std::nullopt);
    EXPECT_EQ(LatencyTrendService::Percentile(values, 0.5), GetParam().p50);
    EXPECT_EQ(LatencyTrendService::Percentile(values, 0.95), GetParam().p95);
}

// For 64 values, 64 × 0.95 = 60.8 goes up to 61. For twenty the product is 19, already whole, so
// it must not move up to 20.
INSTANTIATE_TEST_SUITE_P(Sizes, PercentileTest,
                         ::testing::Values(PercentileCase{"Five", 5, 3, 5},
                                           PercentileCase{"Twenty", 20, 10, 19},
                                           PercentileCase{"SixtyFour", 64, 32, 61}),
                         [](const auto& info) { return info.param.name; });

TEST(LatencyTrendServiceTest, TheSixtyFifthShotDropsTheOldestAndOtherStatusesTakeRoom) {
    LatencyTrendService trends;
    // The oldest and by far the largest sample, so its loss is easy to see later.
    trends.RecordShot("EOS Sim", Sample(100000), "PASS");
    for (int i = 1; i <= 63; ++i) {
        trends.RecordShot("EOS Sim", Sample(i), i % 2 == 0 ? "WARN" : "PASS");
    }
    // The window is now full with 64 shots. Passed are the first one and the 32 odd values, 33 in
    // all; the `WARN` shots take up room but are not counted. The 95th percentile is position
    // ceil(31.35) = 32, which is 63, just below the 100000.
    EXPECT_EQ(trends.GetTrend("EOS Sim").SampleCount(), 33);
    EXPECT_EQ(trends.GetTrend("EOS Sim").EndToEndP95Ms(), 63);

    // The 65th shot pushes out the oldest one although it is itself a failure and adds no sample.
    trends.RecordShot("EOS Sim", Sample(7), "FAIL");
    const auto trend = trends.GetTrend("EOS Sim");
    EXPECT_EQ(trend.SampleCount(), 32);
    // Left are the 32 odd values from 1 to 63; position ceil(30.4) = 31 is 61.
    EXPECT_EQ(trend.EndToEndP95Ms(), 61);
}

TEST(LatencyTrendServiceTest, APassedShotWithoutT2CountsButLeavesCameraToEventOut) {
    LatencyTrendService trends;
    for (int i = 1; i <= 4; ++i) {
        trends.RecordShot("EOS Sim", Sample(i * 100), "PASS");
    }
    // The fifth passed shot has no time to the event. It brings the sample count to five, but
    // leaves only four values for that one timing.
    trends.RecordShot("EOS Sim", Sample(500, false), "PASS");
    const auto trend = trends.GetTrend("EOS Sim");
    EXPECT_EQ(trend.SampleCount(), 5);
    EXPECT_EQ(trend.EndToEndP50Ms(), 300);
    // The minimum of five applies to each timing on its own, so these two stay empty while the
    // end-to-end median is given.
    EXPECT_FALSE(trend.CameraToEventP50Ms().has_value());
    EXPECT_FALSE(trend.CameraToEventP95Ms().has_value());
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
