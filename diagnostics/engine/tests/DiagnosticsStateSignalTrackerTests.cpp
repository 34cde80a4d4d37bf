/*
 * Checks the tracker that remembers recent warning events from the camera's state channel. Events
 * are passed in directly, while a manual clock decides their arrival time and the age at which a
 * query leaves them out. The tracker keeps a bounded buffer: a full buffer loses its oldest entry
 * and logs that, whereas a query's time window merely filters what is returned.
 */
#include "diagnostics/engine/Services/DiagnosticsStateSignalTracker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "edsdk/EDSDK.h"
#include "testing/CapturedLog.hpp"
#include "testing/ManualWallClock.hpp"

namespace Lumiqhost::Diagnostics::Services {
namespace {

using Canon::Values::Event::CanonEventArgs;
using Lumiq::Log::LogLevel;
using namespace std::chrono_literals;

class DiagnosticsStateSignalTrackerTest : public ::testing::Test {
  protected:
    // Reduces the warnings inside the window to their codes, in the order the tracker reports
    // them.
    std::vector<std::uint32_t> Codes(std::chrono::system_clock::duration window = 5min) const {
        std::vector<std::uint32_t> codes;
        for (const auto& warning : tracker_.GetRecentWarnings(window)) {
            codes.push_back(warning.EventCode());
        }
        return codes;
    }
    std::size_t DebugLines() const {
        std::size_t count = 0;
        for (const auto& line : log_.Lines()) {
            count += line.level == LogLevel::Debug ? 1 : 0;
        }
        return count;
    }

    Lumiq::Testing::CapturedLog log_;
    Lumiq::Testing::ManualWallClock clock_{std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)};
    // Members are initialised in the order of their declaration, so the tracker has to stay behind
    // the log and the clock. Its time source reads clock_ through this, which lets a test move the
    // time after construction.
    DiagnosticsStateSignalTracker tracker_{log_.Factory(), [this] { return clock_.Now(); }};
};

TEST_F(DiagnosticsStateSignalTrackerTest, KeepsTheFiveWarningCodesWithNameParameterAndArrivalTime) {
    EXPECT_EQ(tracker_.EventKind(), Canon::Values::Event::CanonEventKind::State);
    // Runs through the consecutive SDK codes 0x301 to 0x306. Six events go in but five are kept,
    // because 0x302, the job status change, is no warning. The parameter is the code's distance
    // from 0x300, so every event has its own value and a mix-up would show.
    for (std::uint32_t code = kEdsStateEvent_Shutdown; code <= kEdsStateEvent_InternalError; ++code) {
        tracker_.OnEvent(CanonEventArgs::ForState(code, code - kEdsStateEvent_All), nullptr);
        clock_.Advance(1s);
    }
    // Property and object events reach the same method and must leave the buffer unchanged.
    tracker_.OnEvent(CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged, kEdsPropID_ISOSpeed, 0),
                     nullptr);
    tracker_.OnEvent(CanonEventArgs::ForObject(kEdsObjectEvent_DirItemRequestTransfer), nullptr);
    const auto warnings = tracker_.GetRecentWarnings(5min);
    ASSERT_EQ(warnings.size(), 5u);
    const std::vector<std::string> names = {"shutdown", "will_soon_shutdown", "shutdown_timer_update",
                                            "capture_error", "internal_error"};
    const std::vector<std::uint32_t> codes = {kEdsStateEvent_Shutdown, kEdsStateEvent_WillSoonShutDown,
                                              kEdsStateEvent_ShutDownTimerUpdate, kEdsStateEvent_CaptureError,
                                              kEdsStateEvent_InternalError};
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_EQ(warnings[i].EventCode(), codes[i]);
        EXPECT_EQ(warnings[i].EventName(), names[i]);
        EXPECT_EQ(warnings[i].Parameter(), codes[i] - kEdsStateEvent_All);
    }
    // The clock moves only after each event, so the first warning carries the starting time. A
    // stamp taken at the query would be six seconds later.
    EXPECT_EQ(warnings[0].TimestampUtc().Instant(), std::chrono::sys_days(std::chrono::year(2026) / 3 / 1));
    EXPECT_FALSE(DiagnosticsStateSignalTracker::MapEventName(kEdsStateEvent_JobStatusChanged));
}

TEST_F(DiagnosticsStateSignalTrackerTest, ThirtyThreeWarningsKeepTheNewestThirtyTwoAndLogTheDrop) {
    // The parameters 0 to 32 number the events. With room for 32, only number 0 is dropped,
    // leaving 1 at the front and 32 at the back. It alone is a capture error, so the log line must
    // name the dropped event and not the one that pushed it out.
    for (std::uint32_t i = 0; i < 33; ++i) {
        tracker_.OnEvent(
            CanonEventArgs::ForState(i == 0 ? kEdsStateEvent_CaptureError : kEdsStateEvent_Shutdown, i),
            nullptr);
    }
    const auto warnings = tracker_.GetRecentWarnings(5min);
    ASSERT_EQ(warnings.size(), 32u);
    EXPECT_EQ(warnings.front().Parameter(), 1u);
    EXPECT_EQ(warnings.back().Parameter(), 32u);
    ASSERT_EQ(DebugLines(), 1u);
    const std::string line = log_.Lines().front().message;
    EXPECT_NE(line.find("State signal buffer full (32); dropped oldest signal capture_error (code 0x305) "
                        "from 2026-03-01T00:00:00"),
              std::string::npos)
        << line;
}

TEST_F(DiagnosticsStateSignalTrackerTest, WarningsOlderThanTheWindowStayButAreNotReported) {
    tracker_.OnEvent(CanonEventArgs::ForState(kEdsStateEvent_WillSoonShutDown, 0), nullptr);
    // The first event becomes exactly five minutes old and still counts, so the limit is
    // inclusive; one more millisecond puts it outside. The 24-hour query afterwards returns both,
    // which shows that the shorter queries did not delete it.
    clock_.Advance(5min);
    tracker_.OnEvent(CanonEventArgs::ForState(kEdsStateEvent_ShutDownTimerUpdate, 0), nullptr);
    EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{kEdsStateEvent_WillSoonShutDown,
                                                   kEdsStateEvent_ShutDownTimerUpdate}))
        << "exactly five minutes old is still recent";
    clock_.Advance(1ms);
    EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{kEdsStateEvent_ShutDownTimerUpdate}));
    EXPECT_EQ(Codes(24h), (std::vector<std::uint32_t>{kEdsStateEvent_WillSoonShutDown,
                                                      kEdsStateEvent_ShutDownTimerUpdate}));
}

TEST_F(DiagnosticsStateSignalTrackerTest, ClearEmptiesTheBuffer) {
    tracker_.OnEvent(CanonEventArgs::ForState(kEdsStateEvent_Shutdown, 0), nullptr);
    tracker_.Clear();
    // The wide window makes sure the result is empty because of Clear and not because the event
    // was too old.
    EXPECT_TRUE(Codes(24h).empty());
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Services
