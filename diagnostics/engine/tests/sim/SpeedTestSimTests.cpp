// run_speed_test over the camera layer on the simulator: the real shutter, SaveTo, download road,
// directory walk, delete and releases.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "camera/testing/DownloadSimRig.hpp"
#include "camera/testing/SimCameraOperations.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureOptions.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureOrchestrator.hpp"
#include "diagnostics/engine/Services/CameraFileLookup.hpp"
#include "diagnostics/engine/Services/TempDirectoryCleanup.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "testing/TempDirectory.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {
namespace {

using Contracts::Results::SpeedTest::DiagRunResult;
using EDSDKLib::EdsSaveTo;
using Lumiqhost::Canon::Testing::CameraSimHarness;
using Lumiqhost::Canon::Testing::DownloadSimRig;

// Both arguments go into the JSON unchanged: card must be one complete object and faults a
// complete array. The default "[]" means that no call is made to fail or wait.
std::string Scenario(const std::string& card, const std::string& faults = "[]") {
    return R"({"version": 1, "models": {"A": {"description": "SIM Camera A",
               "shutter": {"capture_ms": 50, "busy_after_shot_ms": 0}}},
               "cameras": [{"model": "A", "port": "sim-usb:001:004", "body_id": "SIM1", "cards": [)" +
           card + R"(]}], "faults": )" + faults + "}";
}

// The simulated camera opened with its event handlers, SaveTo on the host only, its volumes listed, and
// the orchestrator over the real camera operations.
class SpeedTestSimTest : public ::testing::Test {
  protected:
    // Has to run first in each test. A failed assertion here leaves only this function, as
    // GoogleTest's ASSERT macros merely return.
    void Start(const std::string& scenario) {
        rig_.StartScenario(scenario);
        camera_ = rig_.Camera();
        const auto& loggers = rig_.harness.log.Factory();
        // Sets a known starting value, so that a test can tell whether the run has put SaveTo back
        // after changing it.
        ASSERT_TRUE(
            rig_.harness.session->SetSaveToAsync(camera_, EdsSaveTo::Host, rig_.harness.Bound()).IsSuccess());
        const Canon::Testing::SimCameraOperations operations(rig_.harness);
        volumes_ = operations.volume;
        // Fills the camera's volume list, whose first entry Run and CardFiles use.
        ASSERT_TRUE(volumes_->ListVolumesAsync(camera_, rig_.harness.Bound()).IsSuccess());
        directory_ = operations.directory;
        lookup_ = std::make_shared<Services::CameraFileLookup>(rig_.harness.queue, rig_.harness.lifecycle,
                                                               directory_, loggers);
        orchestrator_ =
            std::make_shared<DiagnosticsCaptureOrchestrator>(DiagnosticsCaptureOrchestrator::Collaborators{
                rig_.harness.lifecycle, rig_.harness.session, operations.shutter, directory_, rig_.monitor,
                [lookup = lookup_](const auto& camera, const auto& volume, std::string_view name,
                                   const auto& token) {
                    // The lambda holds its own shared pointer to the lookup, so the lookup lives
                    // as long as the orchestrator can call it.
                    return lookup->FindAllFilesByNameAsync(camera, volume, name, token);
                },
                std::make_shared<DiagnosticsBusyRetryService>(Lumiq::Coord::SystemMonotonicClock::Instance()),
                std::make_shared<LatencyTrendService>(),
                std::make_shared<Services::TempDirectoryCleanup>(loggers),
                std::make_shared<DiagnosticsCaptureSignalTracker>(), capture_.writer,
                capture_.Logger(DiagnosticsCaptureOrchestrator::kSourceContext),
                std::make_shared<DiagnosticsCaptureOptions>(), Services::SystemUtcClock(), temporary_.Path(),
                nullptr});
        // Counted last, when the session is open and the volumes are listed. The objects these
        // steps keep belong to the baseline, so anything above it after a run was left by the run.
        liveBefore_ = rig_.harness.simulator.LiveObjectCount();
    }

    std::shared_ptr<const DiagRunResult> Run(const Lumiq::Coord::CancellationToken& token) {
        return orchestrator_->CaptureAndTransferAsync(
            camera_, camera_->Volumes().front(),
            Contracts::Results::Common::DiagnosticsCameraInfo(0, "SIM Camera A", "sim-usb:001:004"), token);
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value.
    EdsSaveTo SaveTo() {
        const auto read = rig_.harness.session->GetSaveToAsync(camera_, rig_.harness.Bound());
        EXPECT_TRUE(read.IsSuccess()) << read.Message();
        return read.ResultData();
    }

    // Every file of that name on the card as (size); the references given back.
    std::vector<std::uint64_t> CardFiles(const std::string& name) {
        std::vector<std::uint64_t> sizes;
        // Each item comes with a reference that the caller must release. Left unreleased, it would
        // keep the live object count above the baseline and fail the checks that follow.
        for (const auto& item : lookup_->FindAllFilesByNameAsync(camera_, camera_->Volumes().front(), name,
                                                                 rig_.harness.Bound())) {
            sizes.push_back(item.Size());
            EXPECT_TRUE(rig_.harness.lifecycle
                            ->ReleaseResourceAsync(item.ItemReference(), "test", rig_.harness.Bound(), false)
                            .IsSuccess());
        }
        return sizes;
    }

    // Puts a space after each code, the last one included, so a single finding reads
    // "cleanup_not_found ".
    static std::string Findings(const DiagRunResult& result) {
        std::string text;
        for (const auto& finding : result.Findings()) {
            text += finding.Value().Find("code")->GetString() + " ";
        }
        return text;
    }

    // The session is closed first, then the rig is stopped and the SDK last. Only after that must
    // the simulator's count be zero, since an open session still holds objects.
    void TearDown() override {
        EXPECT_TRUE(rig_.harness.session->CloseCameraAsync(camera_, rig_.harness.Bound()).IsSuccess());
        rig_.Stop();
        EXPECT_TRUE(rig_.harness.StopSdk().IsSuccess());
        EXPECT_EQ(rig_.harness.simulator.LiveObjectCount(), 0);
    }

    DownloadSimRig rig_;
    Diagnostics::DiagnosticsApiCapture capture_;
    Lumiq::Testing::TempDirectory temporary_;
    std::shared_ptr<Canon::State::CameraListItem> camera_;
    std::shared_ptr<Canon::Operations::Impl::CanonVolumeOperation> volumes_;
    std::shared_ptr<Canon::Operations::Impl::CanonDirectoryOperation> directory_;
    std::shared_ptr<Services::CameraFileLookup> lookup_;
    std::shared_ptr<DiagnosticsCaptureOrchestrator> orchestrator_;
    std::int32_t liveBefore_ = 0;
};

TEST_F(SpeedTestSimTest, ACallerCancelDuringTheDownloadStillRestoresSaveToAndGivesEverythingBack) {
    // The delay of 1500 ms keeps the download running long enough for the cancel to arrive in the
    // middle of it.
    Start(Scenario(R"({"label": "SD1"})", R"([{"fn": "EdsDownload", "delay_ms": 1500}])"));
    Lumiq::Coord::CancellationTokenSource caller;
    // Prepared before the run begins, so that the start of the download cannot slip by unnoticed.
    auto watch = rig_.monitor->PrepareWaitForDownload(*camera_, std::nullopt);
    // The cancel needs a thread of its own because Run blocks this one until the capture has
    // ended.
    std::thread canceller([&] {
        const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(CameraSimHarness::kBound);
        // An exception that left the thread function would end the whole test program, so the
        // expired bound is caught here. The cancel below is then still made and the join can
        // return.
        try {
            watch.Started().Wait(bound.Token());
        } catch (const Lumiq::Coord::OperationCanceledException&) {
            // No download started: the run fails its own way and the test says so below.
        }
        caller.Cancel();
    });

    EXPECT_THROW(Run(caller.Token()), Lumiq::Coord::OperationCanceledException);
    canceller.join();

    EXPECT_EQ(SaveTo(), EdsSaveTo::Host);
    // Events may have been written before the cancel, but a cancelled run must not add a line of
    // another kind, such as a result.
    for (const auto& value : capture_.ApiValues()) {
        EXPECT_EQ(Diagnostics::DiagnosticsApiCapture::Text(value, {"kind"}), "event");
    }
    const auto bound = Lumiq::Coord::CancellationTokenSource::CreateBounded(CameraSimHarness::kBound);
    // The caller's cancel ends the run but not the download already under way, which still
    // completes with success. Waiting for it comes before the count, because the download holds
    // objects until then.
    EXPECT_TRUE(watch.Completion().Wait(bound.Token()).Success);
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] {
        return rig_.harness.simulator.LiveObjectCount() == liveBefore_;
    })) << rig_.harness.simulator.LiveObjectCount()
        << " live, " << liveBefore_ << " before";
}

TEST_F(SpeedTestSimTest, TheShotsFileGoesAndAnOlderFileOfTheSameNameStays) {
    // With next_number 5 the shot is named IMG_0005.JPG too, so the card holds two files of that
    // name in different folders during the run.
    Start(Scenario(R"({"label": "SD1", "next_number": 5,
                       "files": {"DCIM/099SIMCM": [{"name": "IMG_0005.JPG", "bytes": 4096}]}})"));
    const auto result = Run(rig_.harness.Bound());

    EXPECT_EQ(result->Status(), "PASS") << Findings(*result);
    ASSERT_TRUE(result->Metrics().CaptureTransfer().has_value());
    EXPECT_EQ(result->Metrics().CaptureTransfer()->FileName(), "IMG_0005.JPG");
    EXPECT_TRUE(std::filesystem::exists(result->Metrics().CaptureTransfer()->LocalPath()));
    // Exactly the older file of 4096 bytes is left. A delete by name alone would give an empty
    // list, and a delete that did nothing would give two sizes.
    EXPECT_EQ(CardFiles("IMG_0005.JPG"), std::vector<std::uint64_t>{4096});
    EXPECT_EQ(SaveTo(), EdsSaveTo::Host);
    // The download worker gives its item back after it has signalled the completion the run waits on.
    EXPECT_TRUE(Lumiq::Testing::WaitUntil([&] {
        return rig_.harness.simulator.LiveObjectCount() == liveBefore_;
    })) << rig_.harness.simulator.LiveObjectCount()
        << " live, " << liveBefore_ << " before";
}

// A camera file name with folder parts is saved under its last part in the run folder: the result names
// that file and the finalize opens it, never a path outside the run folder.
TEST_F(SpeedTestSimTest, AHostileCameraFileNameIsReportedAsTheFileTheDownloadWrote) {
    // Written out in full because Scenario has no way to set the shutter's file name.
    Start(R"({"version": 1, "models": {"A": {"description": "SIM Camera A",
               "shutter": {"capture_ms": 50, "busy_after_shot_ms": 0, "file_name": "../../../../EVIL.JPG"}}},
               "cameras": [{"model": "A", "port": "sim-usb:001:004", "body_id": "SIM1",
                            "cards": [{"label": "SD1"}]}]})");
    const auto result = Run(rig_.harness.Bound());

    ASSERT_TRUE(result->Metrics().CaptureTransfer().has_value()) << Findings(*result);
    const auto& transfer = *result->Metrics().CaptureTransfer();
    const std::filesystem::path written = transfer.LocalPath();
    // The path equals its normal form, so no ".." part is left in it.
    EXPECT_EQ(written.lexically_normal(), written);
    EXPECT_EQ(written.filename(), "EVIL.JPG");
    // Two steps up from the file: the first parent is the run folder, the second the "edsdk-diag"
    // folder that holds it.
    EXPECT_EQ(written.parent_path().parent_path().filename(), "edsdk-diag");
    ASSERT_TRUE(std::filesystem::is_regular_file(written));
    // Compares the reported size with the file on disk, cast because file_size gives an unsigned
    // number.
    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(written)), transfer.SizeBytes());
}

TEST_F(SpeedTestSimTest, ACameraThatSavesToTheHostOnlyLeavesNothingToCleanUp) {
    // The faults match by property and value: 3 is Both and 1 is Camera, as the messages below
    // show. Setting Host has no fault, so Start still succeeds.
    Start(Scenario(
        R"({"label": "SD1"})",
        R"([{"fn": "EdsSetPropertyData", "args": {"prop": "0xB", "value": 3}, "error": "EDS_ERR_INVALID_PARAMETER"},
                       {"fn": "EdsSetPropertyData", "args": {"prop": "0xB", "value": 1}, "error": "EDS_ERR_INVALID_PARAMETER"}])"));
    const auto result = Run(rig_.harness.Bound());

    // The transfer itself works. With nothing stored on the card the cleanup finds no file to
    // delete, which lowers the result to a warning and not to a failure.
    EXPECT_EQ(result->Status(), "WARN");
    EXPECT_EQ(Findings(*result), "cleanup_not_found ");
    EXPECT_EQ(result->Spans().size(), 5u);
    // The order matters here: Both is tried first, then Camera, and after both refusals the run
    // goes on with the setting the camera already has.
    EXPECT_EQ(
        capture_.Messages(DiagnosticsCaptureOrchestrator::kSourceContext, Lumiq::Log::LogLevel::Warning),
        (std::vector<std::string>{
            "Failed to set SaveTo=Both, EDS error 0x00000060",
            "Failed to set SaveTo=Camera, EDS error 0x00000060",
            "All SaveTo configurations failed, proceeding with current camera setting"}));
    // Neither attempt took effect, so the value set by Start is still in place.
    EXPECT_EQ(SaveTo(), EdsSaveTo::Host);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
