/*
 * Runs a whole live view session on a simulated camera: open, five pictures written as JPEG files
 * with a power-zoom drive between the third and the fourth, then close. Two clocks are moved by
 * hand: the simulator's clock moves the zoom, and the fake clock times the frames for the activity
 * reporter, so positions and frame rate are exact. Along the way the test checks picture size,
 * zoom position, property reads and live SDK objects, and at the end it looks for the session
 * summary in the captured log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/log/CapturingSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/Diagnostics/LiveViewActivityReporter.hpp"
#include "camera/Canon/Operations/Impl/CanonLiveViewOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonPowerZoomOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/LiveViewSimSupport.hpp"
#include "camera/testing/SimCameraRig.hpp"
#include "edsdk/EDSDK.h"
#include "testing/FakeMonotonicClock.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using namespace std::chrono_literals;
using LumiqServerApi::Abstraction::Enum::PowerZoomDriveType;

// Width and height from the first start-of-frame segment of a JPEG; (0, 0) when there is none.
std::pair<int, int> JpegSize(const std::string& bytes) {
    // A JPEG begins with the bytes FF D8; anything else, or a text too short to hold a segment,
    // has no size.
    if (bytes.size() < 4 || bytes.compare(0, 2, "\xFF\xD8") != 0) {
        return {0, 0};
    }
    std::size_t at = 2;
    // The frame fields are read up to offset 8 from `at`, so the bound of 9 keeps each read inside
    // the buffer. A byte other than FF where a marker is due ends the walk.
    while (at + 9 < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        const auto length =
            (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
        // C0 to C2 are the baseline, extended and progressive frame headers. Offset 4 holds the
        // sample precision, then height comes before width: 02 80 03 C0 from offset 5 on reads as
        // height 640 and width 960.
        if (marker >= 0xC0 && marker <= 0xC2) {
            const auto height =
                (static_cast<unsigned char>(bytes[at + 5]) << 8) | static_cast<unsigned char>(bytes[at + 6]);
            const auto width =
                (static_cast<unsigned char>(bytes[at + 7]) << 8) | static_cast<unsigned char>(bytes[at + 8]);
            return {width, height};
        }
        // The stored length includes its own two bytes but not the two marker bytes. A segment at
        // 2 with length 16 is followed by the next one at 2 + 2 + 16 = 20.
        at += 2 + static_cast<std::size_t>(length);
    }
    return {0, 0};
}

std::shared_ptr<Lumiq::Log::LogPipeline> PipelineInto(std::shared_ptr<Lumiq::Log::CapturingSink> sink) {
    Lumiq::Log::LogPipelineOptions options;
    options.sinks.push_back(std::move(sink));
    return Lumiq::Log::LogPipeline::Create(std::move(options));
}

TEST(LiveViewEndToEndSimTest, OpenFivePicturesWithAZoomDriveAndCloseLeaveASummaryAndNothingAlive) {
    Canon::Testing::SimCameraRig rig;
    // With the manual clock simulated time passes only through advance_clock, so the zoom cannot
    // drift between pictures. Warm-up 0 lets the first picture come without a wait.
    rig.Start(R"({"clock": "manual", "models": {"A": {"evf": {"warmup_ms": 0, "fps": 0},
                 "power_zoom": {"min": 10, "max": 90, "start": 10, "units_per_s": 40}}},
                 "cameras": [{"model": "A", "body_id": "SIM000000001", "cards": [{"label": "SD1"}]}]})",
              {"SIM000000001"});
    const auto camera = rig.Camera();
    // The power-zoom information event is not processed in this rig; its word is set as it would be.
    camera->PowerZoom().ExchangeInfo(1);
    const auto sink = std::make_shared<Lumiq::Log::CapturingSink>();
    // Information is the lowest level let through, so the summary has to be logged at that level
    // or above to be found.
    const Lumiq::Log::LoggerFactory informationOnly(PipelineInto(sink), Lumiq::Log::LogLevel::Information);
    const auto clock = std::make_shared<Lumiq::Testing::FakeMonotonicClock>();
    CanonLiveViewOperation live(
        rig.harness.queue, std::make_shared<Diagnostics::LiveViewActivityReporter>(clock), informationOnly);
    CanonPowerZoomOperation zoom(rig.harness.queue, informationOnly);
    Lumiq::Testing::TempDirectory folder;

    ASSERT_TRUE(live.OpenLiveViewAsync(camera, rig.Token()).IsSuccess());
    // Taken after opening, so it includes what the open session itself holds. The pictures must
    // bring the count back to this value.
    const std::int32_t alive = rig.LiveObjects();
    std::vector<std::int32_t> positions;
    for (int i = 1; i <= 5; ++i) {
        // Pictures 1 to 3 see the zoom at rest, picture 4 sees it after the drive, and picture 5
        // confirms that it stopped.
        if (i == 4) {
            ASSERT_TRUE(
                zoom.PowerZoomDriveAsync(camera, PowerZoomDriveType::LimitOnTele, rig.Token()).IsSuccess());
            // At the configured 40 units per second, 500 ms is worth 20 units, so a drive at that
            // rate goes from 10 to 30 and stays clear of the limit at 90.
            ASSERT_EQ(rig.harness.simulator.Control(R"({"action": "advance_clock", "ms": 500})"), 0U);
            ASSERT_TRUE(zoom.PowerZoomDriveAsync(camera, PowerZoomDriveType::Stop, rig.Token()).IsSuccess());
        }
        // Advanced before each picture, which gives the reporter five steps of 100 ms.
        clock->Advance(100ms);
        const std::string name = "lv_" + std::to_string(i) + ".jpg";
        const auto picture = live.LiveViewPictureAsync(camera, folder.Path().string(), name, rig.Token());
        ASSERT_TRUE(picture.IsSuccess()) << picture.Message();
        EXPECT_EQ(JpegSize(Lumiq::Testing::ReadText(folder.Path() / name)), (std::pair<int, int>{960, 640}))
            << name;
        positions.push_back(camera->PowerZoom().Position().Cur());
    }
    EXPECT_EQ(rig.LiveObjects(), alive);
    std::vector<std::uint64_t> reads;
    for (const auto& [prop, size] :
         Canon::Testing::CallArgs(rig.Calls("EdsGetPropertyData"), "prop", "size")) {
        // Drops the reads with lower property ids, which are not part of what this test compares.
        if (prop >= kEdsPropID_Evf_CoordinateSystem) {
            reads.push_back(prop);
        }
    }
    // Zoom rectangle, coordinate system and the two limits are read once for the session; the
    // current position is read five times, once per picture.
    EXPECT_EQ(reads, (std::vector<std::uint64_t>{
                         kEdsPropID_Evf_ZoomRect, kEdsPropID_Evf_CoordinateSystem,
                         kEdsPropID_Evf_PowerZoom_MinPosition, kEdsPropID_Evf_PowerZoom_MaxPosition,
                         kEdsPropID_Evf_PowerZoom_CurPosition, kEdsPropID_Evf_PowerZoom_CurPosition,
                         kEdsPropID_Evf_PowerZoom_CurPosition, kEdsPropID_Evf_PowerZoom_CurPosition,
                         kEdsPropID_Evf_PowerZoom_CurPosition}));
    EXPECT_EQ(positions[0], 10);
    EXPECT_EQ(positions[2], 10);
    EXPECT_GT(positions[3], 10);
    // The stop was sent before picture 4 and simulated time has stood still since, so the position
    // may not change.
    EXPECT_EQ(positions[4], positions[3]) << "stopped";
    EXPECT_EQ(camera->PowerZoom().Position().Max(), 90);

    ASSERT_TRUE(live.CloseLiveViewAsync(camera, rig.Token()).IsSuccess());
    const std::string id = State::CameraListItemExtensions::GetId(*camera);
    const auto messages = sink->Messages();
    // Five frames over 5 x 100 ms give a window of 0.5 s and 5 / 0.5 = 10.0 frames per second. The
    // match is exact, so a change in the wording of the summary breaks it too.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Live view session summary. Camera=" + id +
                            ", Frames=5, Fps=10.0, EvfRetries=0, Window=0.5s"),
              messages.end());
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
