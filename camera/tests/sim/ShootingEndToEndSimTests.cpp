#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Sleep.hpp"
#include "camera/Canon/Operations/Impl/CanonMovieOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonShutterOperation.hpp"
#include "camera/testing/DownloadSimRig.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using Canon::Events::Download::DownloadCompletionResult;
using Canon::Events::Download::DownloadWaitHandle;
using Canon::Operations::Impl::CanonMovieOperation;
using Canon::Operations::Impl::CanonShutterOperation;
using Canon::Operations::Results::MovieOffStep;
using Canon::State::CameraListItem;
using Canon::Testing::CameraSimHarness;
using Canon::Testing::DownloadSimRig;
using NextImageStateType = LumiqServerApi::Abstraction::Enum::NextImageStateType;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

DownloadCompletionResult Await(const DownloadWaitHandle& handle) {
    const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(CameraSimHarness::kBound);
    return handle.Completion().Wait(bound.Token());
}

void Take(CameraListItem& camera, NextImageStateType state, const std::string& file, const fs::path& folder) {
    camera.UpdateNextImage([&](CameraListItem::NextImageSettings& next) {
        next.NextImageState = state;
        next.NextImageFile = file;
        next.NextImagePath = folder.string();
        next.ExpectedFileCount = 1;
        next.FileCount = 0;
    });
}

// The session open, a shutter press and a movie over the whole event and download road: the picture
// comes as a host transfer, the movie as a card file, both on disk; the close and the SDK stop leave no
// SDK object and no broken contract behind.
TEST(ShootingEndToEndSimTest, OpenedCameraShootsAPictureAndAMovieToDisk) {
    DownloadSimRig rig;
    const std::uint32_t violationsBefore = rig.harness.simulator.ViolationCount();
    rig.Start();
    const auto camera = rig.Camera();
    const auto opened =
        rig.harness.session->OpenCameraAsync(rig.harness.eventHandlers, camera, rig.harness.Bound());
    ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
    const fs::path folder = rig.folder.Path() / "takes";

    Take(*camera, NextImageStateType::WaitForDownload, "picture", folder);
    auto picture = rig.monitor->PrepareWaitForDownload(*camera, std::nullopt);
    CanonShutterOperation shutter(rig.harness.queue, rig.harness.lifetime, rig.harness.log.Factory());
    const auto pressed = shutter.PressShutterWithCheckAsync(camera, rig.harness.Bound());
    ASSERT_TRUE(pressed.IsSuccess()) << pressed.Message();
    ASSERT_TRUE(Await(picture).Success);
    EXPECT_TRUE(fs::exists(folder / "picture.JPG"));

    CanonMovieOperation movie(rig.harness.queue, rig.harness.session, rig.harness.log.Factory(), 5ms);
    Take(*camera, NextImageStateType::Movie, "clip", folder);
    auto clip = rig.monitor->PrepareWaitForDownload(*camera, std::nullopt);
    const auto started = movie.MovieOnAsync(camera, rig.harness.Bound());
    ASSERT_TRUE(started.IsSuccess()) << started.Message();
    Lumiq::Coord::Sleep(1s, rig.harness.Bound());  // the length of the movie, not a wait for an outcome
    const auto stopped = movie.MovieOffAsync(camera, rig.harness.Bound());
    EXPECT_TRUE(stopped.IsSuccess()) << stopped.Message();
    EXPECT_EQ(stopped.LastSuccessfulStep(), MovieOffStep::SetCapacity);
    ASSERT_TRUE(Await(clip).Success);
    EXPECT_TRUE(fs::exists(folder / "clip.MP4"));

    const auto journal = rig.Journaled();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "observe 0x208"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "observe 0x204"), 1);
    EXPECT_TRUE(rig.harness.session->CloseCameraAsync(camera, rig.harness.Bound()).IsSuccess());
    rig.Stop();
    EXPECT_TRUE(rig.harness.StopSdk().IsSuccess());
    EXPECT_EQ(rig.harness.simulator.LiveObjectCount(), 0);
    EXPECT_EQ(rig.harness.simulator.ViolationCount(), violationsBefore)
        << rig.harness.simulator.LastViolation();
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
