// run_speed_test over fake camera operations, a fake download monitor, a recording sleeper on a fake
// monotonic clock, a manual wall clock and a short capture window.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/json/JsonWriter.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "camera/testing/FakeDirectoryOperation.hpp"
#include "camera/testing/FakeDownloadMonitor.hpp"
#include "camera/testing/FakeSdkLifecycleOperation.hpp"
#include "camera/testing/FakeSessionOperation.hpp"
#include "camera/testing/FakeShutterOperation.hpp"
#include "camera/testing/FakeVolumeOperation.hpp"
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsCaptureOrchestrator.hpp"
#include "diagnostics/engine/Features/SpeedTest/RunSpeedTestDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/TempDirectoryCleanup.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "testing/FakeMonotonicClock.hpp"
#include "testing/ManualWallClock.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {
namespace {

using Canon::Events::Download::DownloadCompletionResult;
using Canon::Operations::Results::DirItemInfo;
using Canon::State::CameraListItem;
using Canon::Testing::FakeRef;
using Contracts::Requests::DiagnosticsApiRequest;
using Diagnostics::DiagnosticsApiCapture;
using EDSDKLib::EdsSaveTo;
using Lumiq::Json::JsonValue;
using std::chrono::milliseconds;

// Serves twice: it names the logger handed to the orchestrator and selects the log lines the tests
// read back. Expected warning and error lists are therefore limited to what was logged under this
// one context.
constexpr std::string_view kOrchestrator = DiagnosticsCaptureOrchestrator::kSourceContext;
// Two distinct references let a test tell by identity which card file was deleted or released,
// even where both files carry the same name and size.
const EDSDKLib::EdsRef kShotRef = FakeRef(0x501);
const EDSDKLib::EdsRef kOlderRef = FakeRef(0x502);

// Hands the orchestrator one fixed wait window. Tests that expect a timeout pass a few hundred
// milliseconds; the others use 10000 ms, because their download is already complete when the
// shutter call returns.
class WindowOptions final : public IDiagnosticsCaptureOptions {
  public:
    explicit WindowOptions(milliseconds window) : window_(window) {}
    milliseconds CaptureWaitTimeout() const override { return window_; }

  private:
    milliseconds window_;
};

// 2026-05-06 07:00:00 UTC. The run folder's name is checked against this instant as
// 20260506070000, so a change here must be carried into that expectation.
std::chrono::system_clock::time_point Start() {
    return std::chrono::system_clock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 5 / 6)) +
           std::chrono::hours(7);
}

// Turns a value back into JSON text so that a whole object can be compared at once. Such a
// comparison also fails on an extra member, a missing member or a changed member order, which
// single lookups would let through.
std::string Compact(const JsonValue& value) {
    Lumiq::Json::JsonWriter writer;
    writer.Value(value);
    return writer.Take();
}

// Only the size and name are filled in, the two properties by which the cleanup recognises the
// shot; the braces leave the rest of the SDK structure zeroed.
DirItemInfo CardFile(EDSDKLib::EdsRef reference, std::string name, std::uint64_t size) {
    EDSDKLib::EdsDirectoryItemInfo info{};
    info.Size = size;
    info.FileName = std::move(name);
    return DirItemInfo(reference, info);
}

// One camera with one card "SD1"; the orchestrator and the handler over the fakes.
class SpeedTestOrchestratorTest : public ::testing::Test {
  protected:
    // Runs after the member initializers, so the fakes and the state store already exist. It puts
    // one camera at index 0 of the list, makes it the active one and gives it the volume SD1,
    // which leaves the handler's checks satisfied until a test breaks one of them.
    SpeedTestOrchestratorTest() {
        loggers_ = std::make_shared<Lumiq::Log::LoggerFactory>(capture_.pipeline);
        auto list = std::make_shared<Canon::State::CameraList>(FakeRef(0x1), modelServices_);
        camera_ = list->AddCamera(FakeRef(0x10));
        camera_->SetCameraDescription("Canon EOS Sim");
        camera_->SetCameraPort("usb:001,004");
        volume_ = std::make_shared<Canon::State::CameraVolumeInfo>(
            FakeRef(0x20), Canon::State::CameraVolumeInfo::Fields{"SD1", 1u << 30, 1u << 29, 2, 2}, camera_,
            modelServices_);
        volumes_->volumes = {volume_};
        store_->SetCameraList(list);
        cameraState_->SetActiveCameraIndex(0);
        // Matches the default name and the default 4096 bytes of DownloadOnPress, so a test that
        // changes neither side gets a cleanup that finds and deletes its file.
        files_ = {CardFile(kShotRef, "IMG_0001.JPG", 4096)};
        ScriptSaveTargetAndReleases();
    }
    // The save target and the releases answer as the operation queue does for a cancelled token (the call
    // is not run and ends with OperationCanceledException); every write and release is recorded.
    void ScriptSaveTargetAndReleases() {
        using Lumiq::Coord::CancellationToken;
        // The token is checked before the lock and before any result is made, so a read with a
        // cancelled token never looks like a failed read.
        session_->getSaveTo = [this](const auto&, const CancellationToken& token) {
            token.ThrowIfCancellationRequested();
            std::lock_guard lock(fakeMutex_);
            // Zero means the read succeeds. Any other value comes back as the error code of a
            // failed result, the way the SDK reports trouble, and not as an exception.
            if (getSaveToError_ != 0) {
                return Canon::CanonOperationResult<EdsSaveTo>(false, "EdsGetPropertyData failed",
                                                              getSaveToError_, EdsSaveTo::Camera);
            }
            return Canon::CanonOperationResult<EdsSaveTo>(true, "EdsGetPropertyData OK", 0, saveTo_);
        };
        // Three outcomes are scripted: a thrown error, a refusal returned as a result, or
        // acceptance. Only acceptance changes saveTo_, so a later read sees what the camera really
        // took.
        session_->setSaveTo = [this](const auto&, EdsSaveTo value, const CancellationToken& token) {
            token.ThrowIfCancellationRequested();
            std::lock_guard lock(fakeMutex_);
            // Recorded after the token check but before the value can throw or be refused.
            // setCalls_ is thus a list of attempts, and a write made with a cancelled token is
            // missing from it; the cancellation tests depend on that.
            setCalls_.push_back(value);
            // An empty optional equals no value, so nothing throws unless a test has set
            // throwsOn_.
            if (throwsOn_ == value) {
                throw std::runtime_error("EdsSetPropertyData lost the camera");
            }
            if (refused_.contains(value)) {
                // The code 0x60 returns in the expected log text as 0x00000060.
                return Canon::CanonOperationResult<>::CreateFailed("EdsSetPropertyData refused", 0x60);
            }
            saveTo_ = value;
            return Canon::CanonOperationResult<>(true, "EdsSetPropertyData OK", 0);
        };
        session_->setCapacity = [](const auto&, const CancellationToken& token) {
            token.ThrowIfCancellationRequested();
            return Canon::CanonOperationResult<>(true, "EdsSetCapacity OK", 0);
        };
        lifecycle_->release = [this](EDSDKLib::EdsRef reference, std::string_view resourceName,
                                     const CancellationToken& token, bool zeroRequired) {
            token.ThrowIfCancellationRequested();
            std::lock_guard lock(fakeMutex_);
            // Recorded before the possible throw, so a failing release still counts as attempted.
            // A release with a cancelled token throws above and leaves no entry.
            releases_.push_back({reference, std::string(resourceName), zeroRequired});
            if (releaseThrows_) {
                throw std::runtime_error("EdsRelease lost the camera");
            }
            return Canon::CanonOperationResult<std::uint32_t>(true, "EdsRelease OK", 0, 0U);
        };
    }

    // Builds the orchestrator's dependencies from the fixture's own members, by position, so the
    // order must follow the fields of the structure. The lambdas capture this and read the members
    // when they are called, which lets a test change files_ or hostFinalize_ at any time before
    // the run gets there.
    DiagnosticsCaptureOrchestrator::Collaborators Collaborators(milliseconds window) {
        return {lifecycle_,
                session_,
                shutter_,
                directory_,
                monitor_,
                [this](const auto&, const auto& volume, std::string_view fileName, const auto&) {
                    // The search answers with files_ whatever name it is asked for. Choosing the
                    // right file is left entirely to the orchestrator, and the name and volume it
                    // asked for are kept for checking.
                    searchedVolume_ = volume;
                    searchedName_ = std::string(fileName);
                    return files_;
                },
                std::make_shared<DiagnosticsBusyRetryService>(
                    stopwatch_,
                    [this](milliseconds delay, const Lumiq::Coord::CancellationToken& token) {
                        // Checked first, so delays_ holds only waits that took place. The wait
                        // then moves the fake clock and does not sleep: a backoff of 150 ms costs
                        // no test time but still shows up in the measured durations.
                        token.ThrowIfCancellationRequested();
                        delays_.push_back(delay);
                        stopwatch_.Advance(delay);
                    }),
                trends_,
                std::make_shared<Services::TempDirectoryCleanup>(*loggers_),
                tracker_,
                capture_.writer,
                capture_.Logger(kOrchestrator),
                std::make_shared<WindowOptions>(window),
                [this] { return wall_.Now(); },
                temp_.Path(),
                [this](const std::filesystem::path& local, const Lumiq::Coord::CancellationToken&) {
                    // Stays empty when a run ends before the finalize step, which the
                    // failed-download test uses as proof that the step was not reached.
                    finalized_ = local;
                    // Moving the wall clock here is what gives the finalize phase a length: with
                    // hostFinalize_ at 1201 the answer reports a hostFinalizeMs of 1201.
                    wall_.Advance(hostFinalize_);
                }};
    }

    // The shutter's press makes the camera deliver `bytes` in `transfer` (the download road's times).
    void DownloadOnPress(std::int64_t bytes = 4096, milliseconds transfer = milliseconds(150)) {
        // Everything happens inside the shutter call: the related object event, the start of the
        // download, then its completion. By the time the orchestrator begins to wait, the result
        // is already there, so these runs do not depend on thread timing.
        shutter_->onPress = [this, bytes, transfer] {
            tracker_->OnEvent(
                Canon::Values::Event::CanonEventArgs::ForObject(kEdsObjectEvent_DirItemRequestTransfer),
                camera_);
            monitor_->StartDownload();
            // Saved where the run pointed the camera's next image.
            const std::string saved =
                (std::filesystem::path(camera_->NextImage().NextImagePath) / "IMG_0001.JPG").string();
            // The two times lie exactly `transfer` apart and are the source of the reported
            // duration. The flags after the name say successful and not cancelled; the failure
            // tests build the same structure with other values.
            monitor_->CompleteDownload(DownloadCompletionResult{Start(), Start() + transfer, bytes,
                                                                "IMG_0001.JPG", true, false, saved});
        };
    }

    // The run through the handler: the one answer (response or error) as parsed JSON.
    JsonValue RunThroughHandler(
        const std::string& parameters = R"({"volumeName":"sd1"})", milliseconds window = milliseconds(10000),
        const Lumiq::Coord::CancellationToken& token = Lumiq::Coord::CancellationToken::None()) {
        // Created anew for each call because the window is fixed at construction. The default
        // request asks for sd1 while the card is called SD1, so a run started with the defaults
        // also shows that the name is matched without regard to case.
        orchestrator_ = std::make_shared<DiagnosticsCaptureOrchestrator>(Collaborators(window));
        RunSpeedTestDiagnosticsHandler handler({cameraState_, volumes_, orchestrator_});
        handler.ExecuteAsync(
            DiagnosticsApiRequest("st-1", "run_speed_test", Contracts::Json::RawJson::Parse(parameters)),
            *capture_.writer, token);
        return Answer();
    }

    // Skips the progress events and expects exactly one remaining message, so a run that answers
    // twice, or not at all, fails here. The check is an EXPECT because a gtest ASSERT can't be
    // used in a function that returns a value.
    JsonValue Answer() const {
        JsonValue answer;
        int answers = 0;
        for (const auto& value : capture_.ApiValues()) {
            if (DiagnosticsApiCapture::Text(value, {"kind"}) != "event") {
                answer = value;
                ++answers;
            }
        }
        EXPECT_EQ(answers, 1);
        return answer;
    }

    // Flattens the spans in order into name:status, with :errorCode added when that member is a
    // string and a space after each span. A failed trigger reads as "preparation:ok
    // capture:error:device_busy ", and the trailing space belongs to the expected text.
    static std::string Spans(const JsonValue& answer) {
        std::string text;
        for (const auto& span : answer.Find("result")->Find("spans")->Items()) {
            text += DiagnosticsApiCapture::Text(span, {"name"}) + ":" +
                    DiagnosticsApiCapture::Text(span, {"status"});
            if (span.Find("errorCode")->IsString()) {
                text += ":" + span.Find("errorCode")->GetString();
            }
            text += " ";
        }
        return text;
    }
    // Joins the finding codes in order, each followed by a space; an empty string therefore means
    // that the run reported no findings.
    static std::string Findings(const JsonValue& answer) {
        std::string text;
        for (const auto& finding : answer.Find("result")->Find("findings")->Items()) {
            text += DiagnosticsApiCapture::Text(finding, {"code"}) + " ";
        }
        return text;
    }
    // Walks down from the result object and returns a reference into the given answer, so the
    // answer must outlive its use. A step that doesn't exist is not caught, so every name in the
    // path has to be present; a JSON null at the end is fine.
    static const JsonValue& Result(const JsonValue& answer, std::initializer_list<std::string_view> path) {
        const JsonValue* at = answer.Find("result");
        for (const auto name : path) {
            at = at->Find(name);
        }
        return *at;
    }
    // The next-image fields belong to the camera and outlast the run, so they have to be blank
    // again after success, failure and cancellation alike. Some tests fill them beforehand to show
    // that old values are cleared too.
    void ExpectFieldsReset() const {
        const auto next = camera_->NextImage();
        EXPECT_EQ(next.NextImageState, CameraListItem::NextImageStateType::Empty);
        EXPECT_EQ(next.NextImagePath, "");
        EXPECT_EQ(next.NextImageFile, "");
        EXPECT_EQ(next.ExpectedFileCount + next.FileCount + next.NextImageCnt, 0);
    }

    // Declared first because later member initializers build their loggers from its pipeline; as
    // members are destroyed in reverse order, it also outlives them.
    DiagnosticsApiCapture capture_;
    std::shared_ptr<Lumiq::Log::LoggerFactory> loggers_;
    struct Release {
        EDSDKLib::EdsRef Reference;
        std::string ResourceName;
        bool ZeroRequired;
    };
    // Declared before the fakes: the camera model's last releases come while the fixture goes.
    std::mutex fakeMutex_;
    // Host is what the camera holds before the run. The restore at the end writes this value back,
    // which is why so many tests expect Host as the last entry of setCalls_.
    EdsSaveTo saveTo_ = EdsSaveTo::Host;  // guarded by fakeMutex_
    std::uint32_t getSaveToError_ = 0;    // guarded by fakeMutex_
    std::set<EdsSaveTo> refused_;         // guarded by fakeMutex_
    std::optional<EdsSaveTo> throwsOn_;   // guarded by fakeMutex_; setting this value throws
    std::vector<EdsSaveTo> setCalls_;     // guarded by fakeMutex_
    std::vector<Release> releases_;       // guarded by fakeMutex_
    bool releaseThrows_ = false;          // guarded by fakeMutex_; each release throws after being recorded
    std::shared_ptr<Canon::Testing::FakeSdkLifecycleOperation> lifecycle_ =
        std::make_shared<Canon::Testing::FakeSdkLifecycleOperation>();
    std::shared_ptr<Canon::Testing::FakeSessionOperation> session_ =
        std::make_shared<Canon::Testing::FakeSessionOperation>();
    std::shared_ptr<Canon::Testing::FakeShutterOperation> shutter_ =
        std::make_shared<Canon::Testing::FakeShutterOperation>();
    std::shared_ptr<Canon::Testing::FakeDirectoryOperation> directory_ =
        std::make_shared<Canon::Testing::FakeDirectoryOperation>();
    std::shared_ptr<Canon::Testing::FakeDownloadMonitor> monitor_ =
        std::make_shared<Canon::Testing::FakeDownloadMonitor>();
    std::shared_ptr<Canon::Testing::FakeVolumeOperation> volumes_ =
        std::make_shared<Canon::Testing::FakeVolumeOperation>();
    // Built from lifecycle_ and session_, so it must stay declared after both of them; members are
    // initialized in declaration order, not in the order of use.
    std::shared_ptr<const Canon::State::CameraModelServices> modelServices_ =
        Canon::State::CameraModelServices::Create(lifecycle_, session_,
                                                  Lumiq::Log::LoggerFactory(capture_.pipeline));
    std::shared_ptr<Canon::State::CanonStateStore> store_ = std::make_shared<Canon::State::CanonStateStore>(
        Lumiq::Log::LoggerFactory(capture_.pipeline), std::make_shared<Canon::EdsdkRunState>());
    std::shared_ptr<Services::DiagnosticsCameraState> cameraState_ =
        std::make_shared<Services::DiagnosticsCameraState>(store_);
    // Shared with the orchestrator so that a test can check afterwards whether the run added a
    // latency sample; failed runs must add none.
    std::shared_ptr<LatencyTrendService> trends_ = std::make_shared<LatencyTrendService>();
    // The same tracker goes to the orchestrator, which arms it for a shot, and to the scripted
    // press, which feeds it the camera's event.
    std::shared_ptr<DiagnosticsCaptureSignalTracker> tracker_ =
        std::make_shared<DiagnosticsCaptureSignalTracker>();
    std::shared_ptr<DiagnosticsCaptureOrchestrator> orchestrator_;
    // Two clocks are kept apart on purpose: this one moves with retry waits and scripted call
    // times, while wall_ moves with the finalize step and dates the run folder. Neither moves by
    // itself, so the expected durations are exact.
    Lumiq::Testing::FakeMonotonicClock stopwatch_;
    Lumiq::Testing::ManualWallClock wall_{Start()};
    Lumiq::Testing::TempDirectory temp_;
    std::shared_ptr<CameraListItem> camera_;
    std::shared_ptr<Canon::State::CameraVolumeInfo> volume_;
    std::vector<DirItemInfo> files_;
    std::vector<milliseconds> delays_;
    // Far below the 1200 ms limit, so ordinary runs carry no finding about a slow finalize.
    milliseconds hostFinalize_{3};
    std::filesystem::path finalized_;
    std::shared_ptr<const Canon::State::CameraVolumeInfo> searchedVolume_;
    std::string searchedName_;
};

// One request that must be turned down, with the error expected for it. PrintTo makes gtest show
// the case name in place of a dump of the structure's bytes.
struct HandlerCheckCase {
    std::string name;
    std::string parameters;
    int activeIndex;
    bool listFails;
    std::string code;
    std::string message;
    friend void PrintTo(const HandlerCheckCase& value, std::ostream* out) { *out << value.name; }
};

class SpeedTestHandlerCheckTest : public SpeedTestOrchestratorTest,
                                  public ::testing::WithParamInterface<HandlerCheckCase> {};

// The checks run in a fixed order: active camera, parameters, volume listing, volume match. The
// first one that fails decides the error.
TEST_P(SpeedTestHandlerCheckTest, AnswersTheFirstFailedCheckAndStartsNoRun) {
    // Replaces the index 0 set by the fixture; -1 stands for no active camera.
    cameraState_->SetActiveCameraIndex(GetParam().activeIndex);
    if (GetParam().listFails) {
        volumes_->failure = "EdsGetChildCount EDS_ERR_DEVICE_BUSY";
    }
    const auto answer = RunThroughHandler(GetParam().parameters);
    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"error", "code"}), GetParam().code);
    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"error", "message"}), GetParam().message);
    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"id"}), "st-1");
    // No shutter call and no SaveTo write together show that the request was refused before the
    // run touched the camera.
    EXPECT_EQ(shutter_->calls, 0u);
    EXPECT_TRUE(setCalls_.empty());
}

// The first case breaks two checks at once, no camera and no volume name, and expects the camera
// error, which pins the order. The listing failure asks for SD1, a volume that does exist, so only
// the failed listing can explain its error.
INSTANTIATE_TEST_SUITE_P(
    Checks, SpeedTestHandlerCheckTest,
    ::testing::Values(HandlerCheckCase{"NoActiveCameraBeforeParameters", "{}", -1, false,
                                       "camera_not_connected",
                                       "No camera connected. Use select_camera first."},
                      HandlerCheckCase{"MissingVolumeName", "{}", 0, false, "invalid_parameters",
                                       "volumeName is required."},
                      HandlerCheckCase{"EmptyVolumeName", R"({"volumeName":""})", 0, false,
                                       "invalid_parameters", "volumeName is required."},
                      HandlerCheckCase{"VolumeNameNotAString", R"({"volumeName":1})", 0, false,
                                       "invalid_parameters", "volumeName is required."},
                      HandlerCheckCase{"VolumeListingFails", R"({"volumeName":"SD1"})", 0, true,
                                       "internal_error",
                                       "Failed to list volumes: EdsGetChildCount EDS_ERR_DEVICE_BUSY"},
                      HandlerCheckCase{"NoSuchVolume", R"({"volumeName":"CF2"})", 0, false,
                                       "volume_not_found", "No volume matched 'CF2'."}),
    [](const auto& info) { return info.param.name; });

TEST_F(SpeedTestOrchestratorTest, ASuccessfulRunPassesWithFiveSpansAndDeletesTheShotsFile) {
    // 1 MiB in 1000 ms makes the expected throughput exactly 1.0 MiB/s, with no rounding to allow
    // for.
    DownloadOnPress(1024 * 1024, milliseconds(1000));
    // Lower case here against IMG_0001.JPG in the download: the cleanup must compare names without
    // regard to case, or the file would be left on the card.
    files_ = {CardFile(kShotRef, "img_0001.jpg", 1024 * 1024)};
    const auto answer = RunThroughHandler();

    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), "PASS");
    EXPECT_EQ(Spans(answer), "preparation:ok capture:ok wait_for_capture:ok download:ok cleanup:ok ");
    EXPECT_EQ(Findings(answer), "");
    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "identity", "model"}), "Canon EOS Sim");
    const auto& transfer = Result(answer, {"metrics", "captureTransfer"});
    EXPECT_EQ(transfer.Find("throughputMiBps")->TryGetDouble(), 1.0);
    EXPECT_EQ(transfer.Find("transferDurationMs")->TryGetInt64(), 1000);
    EXPECT_EQ(transfer.Find("fileName")->GetString(), "IMG_0001.JPG");
    const auto& stages = *transfer.Find("shotTimeline")->Find("stageTimings");
    // The trigger shows 0 ms because nothing moves the stopwatch during this press, while the 1000
    // ms of the download come from the start and end times in the download result.
    EXPECT_EQ(Compact(stages), R"({"triggerCommand":{"rawCallMs":0,"effectiveMs":0,"retries":0},)"
                               R"("download":{"rawCallMs":1000,"effectiveMs":1000,"retries":0},)"
                               R"("downloadComplete":{"rawCallMs":0,"effectiveMs":0,"retries":0}})");
    // 0x208 is the transfer request event that the scripted press sends to the tracker, so this
    // shows the tracker was armed before the shutter was called.
    EXPECT_EQ(transfer.Find("shotTimeline")->Find("firstRelatedEventCode")->TryGetInt64(), 0x208);
    EXPECT_EQ(transfer.Find("latencyTrend")->Find("sampleCount")->TryGetInt64(), 1);

    const auto runFolder = finalized_.parent_path();
    EXPECT_EQ(transfer.Find("localPath")->GetString(), (runFolder / "IMG_0001.JPG").string());
    EXPECT_EQ(runFolder.parent_path().filename(), "edsdk-diag");
    // The 20 characters are "diag-" (5), the 14 digits of the start time and a hyphen. What
    // follows them is not checked.
    EXPECT_EQ(runFolder.filename().string().substr(0, 20), "diag-20260506070000-");
    EXPECT_EQ(searchedVolume_, volume_);
    EXPECT_EQ(directory_->deleted, std::vector<EDSDKLib::EdsRef>{kShotRef});
    // An ASSERT, because the next lines index into the vector and must not run if it is empty.
    ASSERT_EQ(releases_.size(), 1u);
    EXPECT_EQ(releases_[0].ResourceName, "diagnostics-cleanup-file-item");
    EXPECT_TRUE(releases_[0].ZeroRequired);
    // Both is requested for the shot, then the value read at the start is put back. If Both is
    // accepted, no further value is tried.
    EXPECT_EQ(setCalls_, (std::vector<EdsSaveTo>{EdsSaveTo::Both, EdsSaveTo::Host}));
    EXPECT_EQ(monitor_->Disposed(), 1);
    EXPECT_FALSE(monitor_->ExpectedName().has_value());
    ExpectFieldsReset();
}

// The waits double from 150 ms and are capped: 150, 300, 600, 1200, then 1500 where doubling would
// give 2400. Eight calls have seven gaps between them, and no wait follows the last call.
TEST_F(SpeedTestOrchestratorTest, AShutterBusyOnAllEightCallsFailsAfterSevenDoublingWaits) {
    shutter_->codes = {EDS_ERR_DEVICE_BUSY};
    const auto answer = RunThroughHandler();

    EXPECT_EQ(shutter_->calls, 8u);
    EXPECT_EQ(delays_, (std::vector<milliseconds>{milliseconds(150), milliseconds(300), milliseconds(600),
                                                  milliseconds(1200), milliseconds(1500), milliseconds(1500),
                                                  milliseconds(1500)}));
    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), "FAIL");
    // The run stops at the failed trigger, so no wait, download or cleanup span appears. SaveTo is
    // still restored and the next-image fields are still cleared, as the last checks show.
    EXPECT_EQ(Spans(answer), "preparation:ok capture:error:device_busy ");
    EXPECT_EQ(Compact(Result(answer, {"findings"})),
              R"([{"code":"capture_failed","message":"Capture failed: device_busy"}])");
    EXPECT_EQ(Result(answer, {"spans"}).Items()[1].Find("retries")->TryGetInt64(), 7);
    EXPECT_EQ(Result(answer, {"metrics", "session", "busyRetries"}).TryGetInt64(), 7);
    EXPECT_TRUE(Result(answer, {"metrics", "captureTransfer"}).IsNull());
    EXPECT_EQ(trends_->GetTrend("Canon EOS Sim").SampleCount(), 0);
    EXPECT_EQ(setCalls_.back(), EdsSaveTo::Host);
    ExpectFieldsReset();
}

// Worked through: three calls of 40 ms make 120, the waits of 150 and 300 make 450, together the
// effective 570 ms. The raw figure is the 40 ms of a single call, so busy time can't be mistaken
// for a slow shutter.
TEST_F(SpeedTestOrchestratorTest, AShutterBusyTwiceThenAcceptedKeepsTheFirstCallApartFromTheWaits) {
    shutter_->codes = {EDS_ERR_DEVICE_BUSY, EDS_ERR_PTP_DEVICE_BUSY, EDS_ERR_OK};
    DownloadOnPress();
    // Copied before onPress is replaced, since the new function has to call the old one.
    const auto deliver = shutter_->onPress;
    shutter_->onPress = [this, deliver] {
        stopwatch_.Advance(milliseconds(40));
        // The press function runs on all three calls, so the time is added three times, but this
        // condition lets only one of them deliver a picture.
        if (shutter_->calls == 2) {
            deliver();
        }
    };
    const auto answer = RunThroughHandler();

    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), "PASS");
    EXPECT_EQ(Compact(Result(
                  answer, {"metrics", "captureTransfer", "shotTimeline", "stageTimings", "triggerCommand"})),
              R"({"rawCallMs":40,"effectiveMs":570,"retries":2})");
    EXPECT_EQ(Result(answer, {"metrics", "session", "busyRetries"}).TryGetInt64(), 2);
}

// Nothing is scripted for the press, so the shutter call succeeds and no download ever starts. The
// error therefore belongs to the wait and not to the capture span.
TEST_F(SpeedTestOrchestratorTest, NoDownloadWithinTheWindowIsACaptureTimeoutInItsWait) {
    const auto answer = RunThroughHandler(R"({"volumeName":"SD1"})", milliseconds(200));

    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), "FAIL");
    EXPECT_EQ(Spans(answer), "preparation:ok capture:ok wait_for_capture:error:capture_timeout ");
    EXPECT_EQ(Findings(answer), "capture_timeout ");
    EXPECT_EQ(Compact(Result(answer, {"errors"})),
              R"([{"code":"capture_timeout","message":"No captured file found within timeout window.",)"
              R"("retryable":false,"recoverable":false}])");
    EXPECT_TRUE(Result(answer, {"metrics", "captureTransfer"}).IsNull());
    // The window is logged in seconds, so 200 ms reads as 0.2s.
    EXPECT_EQ(capture_.Messages(kOrchestrator, Lumiq::Log::LogLevel::Warning),
              std::vector<std::string>{"Capture wait timed out after 0.2s"});
    EXPECT_EQ(monitor_->Disposed(), 1);
    ExpectFieldsReset();
}

TEST_F(SpeedTestOrchestratorTest, ADownloadThatStartsLateRunsIntoTheSameWindow) {
    // The helper thread holds the start back until the run is really blocked in its wait. That
    // gives wait_for_capture a success first, and the timeout then falls into the download span,
    // where it carries the same capture_timeout code.
    std::thread late([this] {
        // The download starts once the run waits for it, and never ends.
        if (monitor_->AwaitBlockedWaiter()) {
            monitor_->StartDownload();
        }
    });
    const auto answer = RunThroughHandler(R"({"volumeName":"SD1"})", milliseconds(300));
    // Joined before the checks: a std::thread that is destroyed while still joinable terminates
    // the program.
    late.join();

    EXPECT_EQ(Spans(answer), "preparation:ok capture:ok wait_for_capture:ok download:error:capture_timeout ");
    EXPECT_EQ(Findings(answer), "capture_timeout ");
}

// The caller cancels during the shutter call and the window is only 1 ms, so both may have ended
// when the wait looks. The caller's cancel must win: an exception leaves the handler, no answer is
// written and no timeout warning is logged.
TEST_F(SpeedTestOrchestratorTest, ACallerCancelRacingTheWindowGivesNoAnswerAndStillPutsTheCameraBack) {
    Lumiq::Coord::CancellationTokenSource caller;
    shutter_->onPress = [&caller] { caller.Cancel(); };
    // A leftover value the run did not set itself, so the reset check at the end can't pass merely
    // because nothing was changed.
    camera_->UpdateNextImage([](CameraListItem::NextImageSettings& next) { next.NextImageCnt = 9; });

    EXPECT_THROW(RunThroughHandler(R"({"volumeName":"SD1"})", milliseconds(1), caller.Token()),
                 Lumiq::Coord::OperationCanceledException);
    for (const auto& value : capture_.ApiValues()) {
        EXPECT_EQ(DiagnosticsApiCapture::Text(value, {"kind"}), "event");
    }
    // Even a cancelled run closes the span it was in, so the last progress event reports its end
    // with an error.
    EXPECT_EQ(DiagnosticsApiCapture::Text(capture_.ApiValues().back(), {"data", "message"}),
              "Completed wait_for_capture: error");
    // The scripted write rejects a cancelled token before recording anything, so a recorded Host
    // proves that the restore does not use the caller's cancelled token.
    EXPECT_EQ(setCalls_.back(), EdsSaveTo::Host);
    EXPECT_EQ(monitor_->Disposed(), 1);
    EXPECT_TRUE(capture_.Messages(kOrchestrator, Lumiq::Log::LogLevel::Warning).empty());
    ExpectFieldsReset();
}

// The search hands over references that someone must release. Here the caller cancels just as they
// are returned: the delete must not happen any more, but both references must still be released,
// in the order found.
TEST_F(SpeedTestOrchestratorTest, ACallerCancelInTheCleanupStillReleasesWhatWasFound) {
    DownloadOnPress();
    Lumiq::Coord::CancellationTokenSource caller;
    files_ = {CardFile(kShotRef, "IMG_0001.JPG", 4096), CardFile(kOlderRef, "IMG_0001.JPG", 100)};
    const auto run = [&] {
        auto collaborators = Collaborators(milliseconds(10000));
        // Replaces the fixture's search in order to cancel at exactly this point. That is also why
        // the orchestrator is called directly here and not through the handler helper, which
        // builds its own collaborators.
        collaborators.FindFiles = [&](const auto&, const auto&, std::string_view, const auto&) {
            caller.Cancel();
            return files_;
        };
        DiagnosticsCaptureOrchestrator(std::move(collaborators))
            .CaptureAndTransferAsync(camera_, volume_,
                                     Contracts::Results::Common::DiagnosticsCameraInfo(0, "m", "p"),
                                     caller.Token());
    };

    EXPECT_THROW(run(), Lumiq::Coord::OperationCanceledException);
    EXPECT_TRUE(directory_->deleted.empty());
    // The scripted release records nothing for a cancelled token, so two entries mean that these
    // releases were made independently of the caller's cancel.
    ASSERT_EQ(releases_.size(), 2u);
    EXPECT_EQ(releases_[0].Reference, kShotRef);
    EXPECT_EQ(releases_[1].Reference, kOlderRef);
    EXPECT_EQ(setCalls_.back(), EdsSaveTo::Host);
}

// The run needs the old value to be able to restore it later. When it can't be read, the run ends
// in the preparation: no SaveTo write, not even a restore, and no shutter call.
TEST_F(SpeedTestOrchestratorTest, AFailedSaveToReadStopsThePreparationAndWritesNoSaveTo) {
    getSaveToError_ = EDS_ERR_DEVICE_BUSY;
    // Filled as if the camera were waiting for some other download; the failed run has to clear
    // these fields as well.
    camera_->UpdateNextImage([](CameraListItem::NextImageSettings& next) {
        next.NextImageState = CameraListItem::NextImageStateType::WaitForDownload;
        next.NextImagePath = "/elsewhere";
        next.ExpectedFileCount = 2;
    });
    const auto answer = RunThroughHandler();

    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), "FAIL");
    EXPECT_EQ(Spans(answer), "preparation:error:internal_error ");
    EXPECT_EQ(
        Compact(Result(answer, {"errors"})),
        R"([{"code":"internal_error","message":"Failed to read SaveTo property, EDS error 0x00000081. )"
        R"(Aborting to prevent leaving camera in unexpected state.","retryable":false,"recoverable":false}])");
    EXPECT_TRUE(setCalls_.empty());
    EXPECT_EQ(shutter_->calls, 0u);
    // Logged as an error, whereas a timeout, a refused SaveTo value or a failed release is logged
    // as a warning.
    EXPECT_EQ(capture_.Messages(kOrchestrator, Lumiq::Log::LogLevel::Error),
              std::vector<std::string>{"Speed test failed unexpectedly"});
    ExpectFieldsReset();
}

struct FinalizeCase {
    std::string name;
    milliseconds hostFinalize;
    std::string findings;
    friend void PrintTo(const FinalizeCase& value, std::ostream* out) { *out << value.name; }
};

class SpeedTestHostFinalizeTest : public SpeedTestOrchestratorTest,
                                  public ::testing::WithParamInterface<FinalizeCase> {};

// The limit is exclusive: 1200 ms gives no finding, 1201 ms gives one. The status stays PASS in
// both cases, so a slow finalize is only a hint and doesn't degrade the run.
TEST_P(SpeedTestHostFinalizeTest, OnlyAFinalizeAbove1200MsIsSlow) {
    DownloadOnPress();
    hostFinalize_ = GetParam().hostFinalize;
    const auto answer = RunThroughHandler();

    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), "PASS");
    EXPECT_EQ(Findings(answer), GetParam().findings);
    const auto& shot = Result(answer, {"metrics", "captureTransfer", "shotTimeline"});
    EXPECT_EQ(shot.Find("timings")->Find("hostFinalizeMs")->TryGetInt64(), GetParam().hostFinalize.count());
    if (!GetParam().findings.empty()) {
        // The shot id is taken from the answer because it isn't fixed, but 1201 is written into
        // the expected text. A further case with a finding but another duration would need that
        // number to come from its parameter.
        EXPECT_EQ(
            Compact(Result(answer, {"findings"}).Items()[0]),
            R"({"code":"host_finalize_slow","message":"Host finalize phase is slow; check local disk load )"
            R"(or scanning software.","shotId":")" +
                shot.Find("shotId")->GetString() + R"(","hostFinalizeMs":1201})");
    }
}

INSTANTIATE_TEST_SUITE_P(Finalize, SpeedTestHostFinalizeTest,
                         ::testing::Values(FinalizeCase{"Exactly1200", milliseconds(1200), ""},
                                           FinalizeCase{"Just1201", milliseconds(1201),
                                                        "host_finalize_slow "}),
                         [](const auto& info) { return info.param.name; });

// With equal start and end times there is nothing to divide by; the run must report a throughput
// of 0 and neither infinity nor a missing member.
TEST_F(SpeedTestOrchestratorTest, ADownloadOfNoMeasurableDurationHasNoThroughput) {
    DownloadOnPress(4096, milliseconds(0));
    const auto answer = RunThroughHandler();
    EXPECT_EQ(Result(answer, {"metrics", "captureTransfer", "throughputMiBps"}).RawNumber(), "0");
    EXPECT_EQ(Result(answer, {"metrics", "captureTransfer", "transferDurationMs"}).TryGetInt64(), 0);
}

// `deleted` lists the delete calls in order, refused ones included, so a retried delete shows up
// as the same reference several times.
struct CleanupCase {
    std::string name;
    std::vector<DirItemInfo> files;
    std::uint32_t deleteError;
    std::string status;
    std::string findings;
    std::vector<EDSDKLib::EdsRef> deleted;
    friend void PrintTo(const CleanupCase& value, std::ostream* out) { *out << value.name; }
};

class SpeedTestCleanupTest : public SpeedTestOrchestratorTest,
                             public ::testing::WithParamInterface<CleanupCase> {};

// A card file counts as the shot only if name and size both match the download and no second file
// matches as well. A leftover on the card costs a WARN, while deleting a user's older picture
// could not be undone.
TEST_P(SpeedTestCleanupTest, DeletesOnlyTheOneFileOfTheShotsNameAndSize) {
    DownloadOnPress(4096);
    files_ = GetParam().files;
    directory_->deleteError = GetParam().deleteError;
    const auto answer = RunThroughHandler();

    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), GetParam().status);
    EXPECT_EQ(Findings(answer), GetParam().findings);
    // The cleanup span stays ok even when the file was not found or not deleted; that outcome is
    // carried by the finding and the WARN status.
    EXPECT_EQ(Spans(answer), "preparation:ok capture:ok wait_for_capture:ok download:ok cleanup:ok ");
    EXPECT_EQ(searchedName_, "IMG_0001.JPG");
    EXPECT_EQ(directory_->deleted, GetParam().deleted);
    // Each file returned by the search is released, whether it was deleted, skipped or refused.
    EXPECT_EQ(releases_.size(), GetParam().files.size());
    EXPECT_FALSE(Result(answer, {"metrics", "captureTransfer"}).IsNull());
}

// Two files of 4096 bytes with the shot's name are ambiguous, so neither is deleted, although one
// of them is the shot. In the busy case the delete is tried four times on the same reference
// before the run gives up with cleanup_not_deleted.
INSTANTIATE_TEST_SUITE_P(
    Cleanup, SpeedTestCleanupTest,
    ::testing::Values(
        CleanupCase{"NotOnTheCard", {}, 0, "WARN", "cleanup_not_found ", {}},
        CleanupCase{"OnlyAnOlderFileOfThatName",
                    {CardFile(kOlderRef, "IMG_0001.JPG", 100)},
                    0,
                    "WARN",
                    "cleanup_not_found ",
                    {}},
        CleanupCase{"TwoOfTheSameNameAndSize",
                    {CardFile(kOlderRef, "IMG_0001.JPG", 4096), CardFile(kShotRef, "IMG_0001.JPG", 4096)},
                    0,
                    "WARN",
                    "cleanup_not_found ",
                    {}},
        CleanupCase{"TheShotBesideAnOlderFile",
                    {CardFile(kOlderRef, "IMG_0001.JPG", 100), CardFile(kShotRef, "IMG_0001.JPG", 4096)},
                    0,
                    "PASS",
                    "",
                    {kShotRef}},
        CleanupCase{"DeleteRefusedWhileBusy",
                    {CardFile(kShotRef, "IMG_0001.JPG", 4096)},
                    EDS_ERR_DEVICE_BUSY,
                    "WARN",
                    "cleanup_not_deleted ",
                    {kShotRef, kShotRef, kShotRef, kShotRef}}),
    [](const auto& info) { return info.param.name; });

// Both is tried first, then Camera. When both are refused the run carries on with the camera's
// current setting, and the final Host in the list is the restore, which is made even though
// nothing had changed.
TEST_F(SpeedTestOrchestratorTest, RefusedSaveToValuesAreLoggedAndTheRunGoesOn) {
    DownloadOnPress();
    refused_ = {EdsSaveTo::Both, EdsSaveTo::Camera};
    const auto answer = RunThroughHandler();

    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), "PASS");
    EXPECT_EQ(setCalls_, (std::vector<EdsSaveTo>{EdsSaveTo::Both, EdsSaveTo::Camera, EdsSaveTo::Host}));
    EXPECT_EQ(capture_.Messages(kOrchestrator, Lumiq::Log::LogLevel::Warning),
              (std::vector<std::string>{
                  "Failed to set SaveTo=Both, EDS error 0x00000060",
                  "Failed to set SaveTo=Camera, EDS error 0x00000060",
                  "All SaveTo configurations failed, proceeding with current camera setting"}));
}

// Trouble while tidying up must not spoil a measurement that has already succeeded: both errors
// become warnings, in the order release then restore, and the answer is still PASS.
TEST_F(SpeedTestOrchestratorTest, AFailedReleaseAndAFailedRestoreAreLoggedAndTheRunStillAnswers) {
    DownloadOnPress();
    releaseThrows_ = true;
    throwsOn_ = EdsSaveTo::Host;
    const auto answer = RunThroughHandler();

    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), "PASS");
    EXPECT_EQ(Spans(answer), "preparation:ok capture:ok wait_for_capture:ok download:ok cleanup:ok ");
    EXPECT_EQ(capture_.Messages(kOrchestrator, Lumiq::Log::LogLevel::Warning),
              (std::vector<std::string>{"Failed to release cleanup file reference",
                                        "Failed to restore SaveTo property"}));
    // The restore throws, yet Host is listed, because the attempt is recorded before the throw.
    EXPECT_EQ(setCalls_.back(), EdsSaveTo::Host);
    EXPECT_EQ(monitor_->Disposed(), 1);
    ExpectFieldsReset();
}

struct DownloadFailureCase {
    std::string name;
    bool cancelled;
    std::string code;
    std::string message;
    friend void PrintTo(const DownloadFailureCase& value, std::ostream* out) { *out << value.name; }
};

class SpeedTestDownloadFailureTest : public SpeedTestOrchestratorTest,
                                     public ::testing::WithParamInterface<DownloadFailureCase> {};

// The download starts and ends, but without success. The run then skips the host finalize, the
// card cleanup and the latency sample, and still restores SaveTo, disposes the monitor and clears
// the next-image fields.
TEST_P(SpeedTestDownloadFailureTest, AnUnsuccessfulDownloadFailsInItsSpanWithoutTransferOrTrend) {
    shutter_->onPress = [this] {
        monitor_->StartDownload();
        // Zero bytes and an empty saved path go with the unsuccessful result. The `cancelled` flag
        // is the only field that differs between the two cases, so it alone selects the error code
        // and message.
        monitor_->CompleteDownload(DownloadCompletionResult{Start(), Start() + milliseconds(80), 0,
                                                            "IMG_0001.JPG", false, GetParam().cancelled, ""});
    };
    const auto answer = RunThroughHandler();

    EXPECT_EQ(DiagnosticsApiCapture::Text(answer, {"result", "status"}), "FAIL");
    EXPECT_EQ(Spans(answer),
              "preparation:ok capture:ok wait_for_capture:ok download:error:" + GetParam().code + " ");
    EXPECT_EQ(Compact(Result(answer, {"findings"})),
              R"([{"code":")" + GetParam().code + R"(","message":")" + GetParam().message + R"("}])");
    EXPECT_EQ(Compact(Result(answer, {"errors"})), R"([{"code":")" + GetParam().code + R"(","message":")" +
                                                       GetParam().message +
                                                       R"(","retryable":false,"recoverable":false}])");
    EXPECT_TRUE(Result(answer, {"metrics", "captureTransfer"}).IsNull());
    // A failed download says nothing against the connection, so the session still reports the
    // camera as connected.
    EXPECT_TRUE(Result(answer, {"metrics", "session", "cameraConnected"}).GetBool());
    EXPECT_EQ(trends_->GetTrend("Canon EOS Sim").SampleCount(), 0);
    EXPECT_TRUE(directory_->deleted.empty());
    EXPECT_TRUE(finalized_.empty());
    EXPECT_EQ(setCalls_.back(), EdsSaveTo::Host);
    EXPECT_EQ(monitor_->Disposed(), 1);
    ExpectFieldsReset();
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, SpeedTestDownloadFailureTest,
    ::testing::Values(DownloadFailureCase{"Failed", false, "download_failed",
                                          "Production download failed for IMG_0001.JPG."},
                      DownloadFailureCase{"Cancelled", true, "download_cancelled",
                                          "Production download cancelled for IMG_0001.JPG."}),
    [](const auto& info) { return info.param.name; });

// The events come before arming, during it and after it, with a clock step in between, so the
// recorded time shows which one was taken: the transfer request at 5 + 5 = 10 ms, not the folder
// update at 5 ms.
TEST(DiagnosticsCaptureSignalTrackerTest, MarksOnlyTheArmedShotWithItsRelatedObjectEventsFromAnyCamera) {
    Lumiq::Testing::ManualWallClock wall(Start());
    const auto timeline = std::make_shared<ShotTimeline>([&] { return wall.Now(); });
    DiagnosticsCaptureSignalTracker tracker;
    using Canon::Values::Event::CanonEventArgs;

    EXPECT_EQ(tracker.EventKind(), Canon::Values::Event::CanonEventKind::Object);
    tracker.OnEvent(CanonEventArgs::ForObject(kEdsObjectEvent_DirItemCreated), nullptr);  // nothing armed yet
    tracker.Begin(timeline);
    wall.Advance(milliseconds(5));
    tracker.OnEvent(CanonEventArgs::ForObject(kEdsObjectEvent_FolderUpdateItems),
                    nullptr);  // not a file of the shot
    wall.Advance(milliseconds(5));
    tracker.OnEvent(CanonEventArgs::ForObject(kEdsObjectEvent_DirItemRequestTransfer),
                    nullptr);  // another camera's, or none: still counts
    // From here on the tracker must ignore events again, or a late one would be added to a shot
    // that is already over.
    tracker.End();
    tracker.OnEvent(CanonEventArgs::ForObject(kEdsObjectEvent_DirItemCreated), nullptr);

    const auto shot = timeline->BuildShotTimeline("PASS");
    EXPECT_EQ(shot.T2(), Contracts::Json::UtcDateTime(Start() + milliseconds(10)));
    EXPECT_EQ(shot.FirstRelatedEventCode(), kEdsObjectEvent_DirItemRequestTransfer);
    // Two such events were sent, one before Begin and one after End. If either had been let
    // through, this would be true.
    EXPECT_FALSE(shot.HadDirItemCreated());
}

// Three ways out of the retry loop: a code other than busy is returned at once, an exception from
// the operation goes straight through, and a cancel ends the loop with OperationCanceledException.
TEST(DiagnosticsBusyRetryServiceTest, StopsOnOtherCodesAndPassesFailuresAndCancellationsOn) {
    Lumiq::Testing::FakeMonotonicClock clock;
    std::vector<milliseconds> delays;
    Lumiq::Coord::CancellationTokenSource source;
    DiagnosticsBusyRetryService retry(clock,
                                      [&](milliseconds delay, const Lumiq::Coord::CancellationToken& token) {
                                          // Noted before the token check, the other way round from
                                          // the fixture's sleeper. The list is compared before the
                                          // cancelling case runs, so an entry from that case does
                                          // not matter.
                                          delays.push_back(delay);
                                          token.ThrowIfCancellationRequested();
                                      });
    int calls = 0;
    // The first call is busy and costs one wait of 75 ms; the second returns another error, which
    // is handed back without a further call.
    EXPECT_EQ(retry.InvokeWithRetryAsync(DiagnosticsBusyRetryService::CodeOperation([&] {
                                             ++calls;
                                             return calls == 1 ? EDS_ERR_DEVICE_BUSY
                                                               : EDS_ERR_INVALID_PARAMETER;
                                         }),
                                         4, 75, 1500, source.Token()),
              EDS_ERR_INVALID_PARAMETER);
    EXPECT_EQ(delays, std::vector<milliseconds>{milliseconds(75)});
    EXPECT_THROW(retry.InvokeWithRetryAsync(DiagnosticsBusyRetryService::CodeOperation(
                                                []() -> std::uint32_t { throw std::runtime_error("x"); }),
                                            4, 75, 1500, source.Token()),
                 std::runtime_error);
    EXPECT_THROW(retry.InvokeWithRetryAsync(DiagnosticsBusyRetryService::CodeOperation([&] {
                                                // The cancel arrives inside the operation, which
                                                // then reports busy. The caller must get the
                                                // cancellation and neither the busy code nor another
                                                // attempt.
                                                source.Cancel();
                                                return EDS_ERR_PTP_DEVICE_BUSY;
                                            }),
                                            4, 75, 1500, source.Token()),
                 Lumiq::Coord::OperationCanceledException);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
