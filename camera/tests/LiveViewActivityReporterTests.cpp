/*
 * Checks which log lines LiveViewActivityReporter writes as live view sessions start, deliver
 * frames and end. Frames are counted per camera into a window; at Information level a window is
 * reported once it reaches two seconds, and the rest is summed up when the session ends. At Trace
 * level each frame gets its own line instead. A fake clock moves only when a test advances it, so
 * rates and window lengths come out exact, and a capturing sink holds the finished messages for
 * comparison.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Diagnostics/LiveViewActivityReporter.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "testing/FakeMonotonicClock.hpp"

namespace Lumiqhost::Canon::Diagnostics {
namespace {

using namespace std::chrono_literals;
using Lumiq::Log::LogLevel;

// Must match the two ids that camera_ is built with, since the expected messages contain this
// text.
constexpr const char* kCamera = "CameraId: 0 ServiceId: 1700000000000";

class LiveViewActivityReporterTest : public ::testing::Test {
  protected:
    std::shared_ptr<Lumiq::Log::CapturingSink> sink_ = std::make_shared<Lumiq::Log::CapturingSink>();
    // Needs sink_ to be declared first; likewise, info_ below needs this pipeline.
    std::shared_ptr<Lumiq::Log::LogPipeline> pipeline_ = PipelineInto(sink_);

    static std::shared_ptr<Lumiq::Log::LogPipeline> PipelineInto(
        std::shared_ptr<Lumiq::Log::CapturingSink> sink) {
        Lumiq::Log::LogPipelineOptions options;
        // The pipeline lets everything through, so the level given to each logger alone decides
        // what is written.
        options.minimumLevel = LogLevel::Trace;
        options.sinks.push_back(std::move(sink));
        return Lumiq::Log::LogPipeline::Create(std::move(options));
    }

    Lumiq::Log::Logger LoggerAt(LogLevel level) const {
        return Lumiq::Log::LoggerFactory(pipeline_, level).CreateLogger("Tests.LiveView");
    }
    std::vector<std::string> Lines() const { return sink_->Messages(); }

    std::shared_ptr<Lumiq::Testing::FakeMonotonicClock> clock_ =
        std::make_shared<Lumiq::Testing::FakeMonotonicClock>();
    // Shares clock_ with the tests, so advancing the clock ages the reporter's windows; clock_
    // must be declared before it.
    LiveViewActivityReporter reporter_{clock_};
    std::shared_ptr<State::CameraListItem> camera_ = std::make_shared<State::CameraListItem>(
        0, 1700000000000, reinterpret_cast<EDSDKLib::EdsRef>(0x10), nullptr);
    Lumiq::Log::Logger info_ = LoggerAt(LogLevel::Information);
};

TEST_F(LiveViewActivityReporterTest, ShortSessionGivesOneSummaryAtItsEnd) {
    reporter_.SessionStarted(*camera_);
    for (int i = 0; i < 3; ++i) {
        clock_->Advance(500ms);
        // The loop index doubles as the retry count, so the summary must add 0 + 1 + 2 = 3. Three
        // frames in 1.5 s give 2.0 per second.
        reporter_.FrameCompleted(info_, *camera_, i);
    }
    EXPECT_TRUE(Lines().empty());
    reporter_.SessionEnded(info_, *camera_);
    // The first call has already closed the window, so ending again must add no second summary.
    reporter_.SessionEnded(info_, *camera_);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Live view session summary. Camera=" + std::string(kCamera) +
                                                 ", Frames=3, Fps=2.0, EvfRetries=3, Window=1.5s"}));
}

TEST_F(LiveViewActivityReporterTest, SteadyStreamReportsEveryTwoSecondsAndRestartsTheWindow) {
    reporter_.SessionStarted(*camera_);
    // 16 frames 250 ms apart span 4 s. The eighth reaches 2.0 s and reports 8 / 2.0 = 4.0 per
    // second; counting restarts, and the sixteenth gives an identical line.
    for (int i = 0; i < 16; ++i) {
        clock_->Advance(250ms);
        reporter_.FrameCompleted(info_, *camera_, 0);
    }
    const std::string running = "Live view running. Camera=" + std::string(kCamera) +
                                ", Frames=8, Fps=4.0, EvfRetries=0, Window=2.0s";
    EXPECT_EQ(Lines(), (std::vector<std::string>{running, running}));
    reporter_.SessionEnded(info_, *camera_);
    EXPECT_EQ(Lines().size(), 2U) << "nothing counted since the last line";
}

TEST_F(LiveViewActivityReporterTest, TraceGivesOneLinePerPictureAndNoAggregates) {
    const auto trace = LoggerAt(LogLevel::Trace);
    reporter_.SessionStarted(*camera_);
    // Nine frames last 2.25 s, long enough for a running line at Information level, so exactly
    // nine lines show that neither it nor the final summary was written.
    for (int i = 0; i < 9; ++i) {
        clock_->Advance(250ms);
        reporter_.FrameCompleted(trace, *camera_, 1);
    }
    reporter_.SessionEnded(trace, *camera_);
    ASSERT_EQ(Lines().size(), 9U);
    EXPECT_EQ(Lines()[0], "Live view frame downloaded. Camera=" + std::string(kCamera) + ", EvfRetries=1");
}

TEST_F(LiveViewActivityReporterTest, RestartDropsTheCountsAndAPictureWithoutStartOpensAWindow) {
    // This frame arrives before any start and is accepted, but SessionStarted discards it; the
    // summary below therefore shows one frame in 1.0 s rather than two in 2.0 s.
    reporter_.FrameCompleted(info_, *camera_, 0);
    clock_->Advance(1s);
    reporter_.SessionStarted(*camera_);
    clock_->Advance(1s);
    reporter_.FrameCompleted(info_, *camera_, 0);
    // The camera id is again 0, but the service id and the reference differ, so ending this one
    // must neither log nor disturb the window of camera_.
    const auto sameCameraLaterList = std::make_shared<State::CameraListItem>(
        0, 1700000000001, reinterpret_cast<EDSDKLib::EdsRef>(0x11), nullptr);
    reporter_.SessionEnded(info_, *sameCameraLaterList);
    EXPECT_TRUE(Lines().empty()) << "another camera list's camera has a window of its own";
    reporter_.SessionEnded(info_, *camera_);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Live view session summary. Camera=" + std::string(kCamera) +
                                                 ", Frames=1, Fps=1.0, EvfRetries=0, Window=1.0s"}));
}

}  // namespace
}  // namespace Lumiqhost::Canon::Diagnostics
