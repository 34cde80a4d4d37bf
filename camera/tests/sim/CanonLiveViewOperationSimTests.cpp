/*
 * Runs the live view operation against a simulated camera and checks four things: the SDK calls it
 * makes, the result and trace message it returns, the lines it logs and the files it leaves in a
 * temporary folder. Every test begins with Start, which loads a JSON scenario of property values
 * and faults and sets camera_ and id_; the other helpers depend on those. The rig keeps the call
 * history from then on, so tests that care about one step take a count beforehand and compare
 * against it. Faults written into the scenario are active from the start, while one test adds its
 * fault midway.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/Operations/Impl/CanonLiveViewOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/LiveViewSimSupport.hpp"
#include "camera/testing/SimCameraRig.hpp"
#include "edsdk/EDSDK.h"
#include "testing/TempDirectory.hpp"
#include "testing/TextFiles.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using namespace std::chrono_literals;
using Lumiq::Log::LogLevel;
using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
using Canon::Testing::CallArgs;
using Canon::Testing::LiveViewScenario;

// Filters the rig's messages down to those logged under the operation's own source context.
constexpr const char* kLog = CanonLiveViewOperation::kSourceContext;
// Left without its closing brace so that a test can finish it: adding "}]" gives a fault with no
// count, and adding a "times" field first limits how often it fires.
constexpr const char* kNotReady = R"({"fn": "EdsDownloadEvfImage", "error": "EDS_ERR_OBJECT_NOTREADY")";

// Returns a set because directory iteration has no defined order. Comparing the whole set also
// catches leftovers, such as a partial file next to the picture.
std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Holds the rig, the recorder and the operation under test. live_ is built from rig_ and
// reporter_, so it must stay declared after them; members are constructed in declaration order and
// destroyed in reverse.
class LiveViewSimTest : public ::testing::Test {
  protected:
    // Must run before the other helpers, because camera_ is null and id_ is empty until it does.
    void Start(const std::string& scenario) {
        rig_.Start(scenario, {"SIM000000001"});
        camera_ = rig_.Camera();
        id_ = State::CameraListItemExtensions::GetId(*camera_);
    }
    CanonOperationResult<> Picture(const std::string& fileName,
                                   const Lumiq::Coord::CancellationToken& token) {
        return live_.LiveViewPictureAsync(camera_, folder_.Path().string(), fileName, token);
    }
    CanonOperationResult<> Picture(const std::string& fileName = "lv.jpg") {
        return Picture(fileName, rig_.Token());
    }
    // A failed ASSERT here returns only from this helper, so the calling test is marked as failed
    // but still runs its remaining lines.
    void Open() { ASSERT_TRUE(live_.OpenLiveViewAsync(camera_, rig_.Token()).IsSuccess()); }
    // Lists all property writes in call order, whatever the property, so comparing with an exact
    // list also fails on an unexpected extra write.
    Pairs Writes() const { return CallArgs(rig_.Calls("EdsSetPropertyData"), "prop", "value"); }
    std::vector<std::string> Log(LogLevel level) { return rig_.Messages(kLog, level); }
    // Keeps the property IDs in call order and drops the sizes, which are fetched only because
    // CallArgs returns pairs.
    std::vector<std::uint64_t> ReadProps() const {
        std::vector<std::uint64_t> props;
        for (const auto& [prop, size] : CallArgs(rig_.Calls("EdsGetPropertyData"), "prop", "size")) {
            props.push_back(prop);
        }
        return props;
    }

    Canon::Testing::SimCameraRig rig_;
    // Shared with the operation, and records the started, ended and frame reports in the order
    // they arrive.
    std::shared_ptr<Canon::Testing::RecordingReporter> reporter_ =
        std::make_shared<Canon::Testing::RecordingReporter>();
    // The first duration is the wait between picture retries and the second is the wait after
    // depth of field preview is switched off. Both are 1ms to keep the tests quick; tests about
    // waiting build their own operation with longer values.
    CanonLiveViewOperation live_{rig_.harness.queue, reporter_, rig_.Loggers(), {1ms, 1ms}};
    Lumiq::Testing::TempDirectory folder_;
    std::shared_ptr<State::CameraListItem> camera_;
    std::string id_;
};

// One starting state of the camera and the exact writes that opening live view must produce from
// it.
struct OpenCase {
    const char* name;
    std::uint32_t mode;
    std::uint32_t device;
    Pairs writes;
};

class LiveViewOpenSimTest : public LiveViewSimTest, public ::testing::WithParamInterface<OpenCase> {};

// Opening writes the mode only if it reads as 0, but writes the output device in all three cases,
// even if bit 2 is already set. Setting that bit must keep the others, so device 1 becomes 3 and
// not 2.
TEST_P(LiveViewOpenSimTest, SetsTheHostBitAndTheModeOnlyWhenOff) {
    const OpenCase& c = GetParam();
    // Properties are keyed by their hexadecimal ID: 0x500 is the output device and 0x501 is the
    // mode.
    Start(LiveViewScenario(R"({"0x500": {"value": )" + std::to_string(c.device) +
                           R"(}, "0x501": {"value": )" + std::to_string(c.mode) + "}}"));
    // Set to true beforehand so that the later check proves opening cleared it, rather than
    // finding a default.
    camera_->UpdateEvf([](auto& evf) { evf.EvfGeometryValid = true; });
    const auto opened = live_.OpenLiveViewAsync(camera_, rig_.Token());
    ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
    EXPECT_EQ(Writes(), c.writes);
    EXPECT_FALSE(camera_->Evf().EvfGeometryValid);
    EXPECT_EQ(reporter_->journal.Entries(), std::vector<std::string>{"started"});
    EXPECT_EQ(Log(LogLevel::Information), std::vector<std::string>{"Live view opened for camera " + id_});
}

// Traced with device | 2: 1 gives 3, 2 stays 2 and 3 stays 3. Only the first case starts with mode
// 0, so only it expects a mode write, and that write comes before the output device.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveViewOpenSimTest,
    ::testing::Values(
        OpenCase{"ModeOffDevice1", 0, 1, {{kEdsPropID_Evf_Mode, 1}, {kEdsPropID_Evf_OutputDevice, 3}}},
        OpenCase{"ModeOnDevice2", 1, 2, {{kEdsPropID_Evf_OutputDevice, 2}}},
        OpenCase{"ModeOnDevice3", 1, 3, {{kEdsPropID_Evf_OutputDevice, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the whole trace text, including spaces and order. The mode already reads 1, so no mode
// write appears; the device goes from 1 to 3; depth of field preview reads 0, so the trace ends
// with that read and no write.
TEST_F(LiveViewSimTest, OpenTraceChainsEveryStep) {
    Start(LiveViewScenario(R"({"0x501": {"value": 1}})"));
    const auto opened = live_.OpenLiveViewAsync(camera_, rig_.Token());
    EXPECT_EQ(opened.Message(),
              "EdsGetPropertySize for kEdsPropID_Evf_Mode on camera " + id_ +
                  " dataSize:4 dataType:UInt32 EdsGetPropertyData(kEdsPropID_Evf_Mode) for camera " + id_ +
                  " Value: 1 OK EdsGetPropertyData(kEdsPropID_Evf_OutputDevice) for camera " + id_ +
                  " Value: 1 OK EdsSetPropertyData(kEdsPropID_Evf_OutputDevice, 3) for camera " + id_ +
                  " OK EdsGetPropertyData(kEdsPropID_Evf_DepthOfFieldPreview) for camera " + id_ +
                  " Value: 0 OK");
}

// The cached geometry has to be dropped even if the open fails at the output device write. The
// failure also suppresses the started report, so a listener is not told of a live view that did
// not open.
TEST_F(LiveViewSimTest, FailedOutputDeviceWriteStillInvalidatesTheGeometry) {
    Start(LiveViewScenario(
        "{}",
        R"([{"fn": "EdsSetPropertyData", "args": {"prop": "0x500"}, "error": "EDS_ERR_DEVICE_BUSY"}])"));
    camera_->UpdateEvf([](auto& evf) { evf.EvfGeometryValid = true; });
    const auto opened = live_.OpenLiveViewAsync(camera_, rig_.Token());
    EXPECT_FALSE(opened.IsSuccess());
    EXPECT_EQ(opened.EdsError(), EDS_ERR_DEVICE_BUSY);
    EXPECT_FALSE(camera_->Evf().EvfGeometryValid);
    EXPECT_TRUE(reporter_->journal.Entries().empty());
    EXPECT_EQ(Log(LogLevel::Error),
              std::vector<std::string>{"Failed to set EVF output device to PC for camera " + id_ +
                                       ". Error: EDS_ERR_DEVICE_BUSY"});
}

// Closing clears only bit 2 of the output device, so 3 becomes 1 and the camera's own display bit
// survives. The device write must come before the mode is set to 0, as the ordered list checks.
TEST_F(LiveViewSimTest, CloseFromThreeWritesOneAndSwitchesTheModeOff) {
    Start(LiveViewScenario(R"({"0x500": {"value": 3}, "0x501": {"value": 1}})"));
    const auto closed = live_.CloseLiveViewAsync(camera_, rig_.Token());
    ASSERT_TRUE(closed.IsSuccess()) << closed.Message();
    EXPECT_EQ(Writes(), (Pairs{{kEdsPropID_Evf_OutputDevice, 1}, {kEdsPropID_Evf_Mode, 0}}));
    EXPECT_EQ(reporter_->journal.Entries(), std::vector<std::string>{"ended"});
    EXPECT_EQ(Log(LogLevel::Information), std::vector<std::string>{"Live view closed for camera " + id_});
}

// With the output device at 1 the host bit is not set, so closing stops after a single read. That
// counts as success, yet no ended report is sent because nothing was ended.
TEST_F(LiveViewSimTest, CloseWithoutTheHostBitOnlyReads) {
    Start(LiveViewScenario());
    const auto closed = live_.CloseLiveViewAsync(camera_, rig_.Token());
    ASSERT_TRUE(closed.IsSuccess());
    EXPECT_EQ(closed.Message(),
              "EdsGetPropertyData(kEdsPropID_Evf_OutputDevice) for camera " + id_ + " Value: 1 OK");
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(reporter_->journal.Entries().empty());
    EXPECT_EQ(Log(LogLevel::Information),
              std::vector<std::string>{"Do nothing - remote live view has already ended for camera " + id_});
}

// The first call writes 0 and is then cancelled during its wait; the second reads that 0 and
// returns with neither a write nor a wait.
TEST_F(LiveViewSimTest, DepthOfFieldPreviewOffIsWrittenAndWaitedForOnlyWhenOn) {
    Start(LiveViewScenario(R"({"0x504": {"value": 1}})"));
    // With an hour's wait, a call that reaches the wait can finish only by cancellation, so
    // returning normally proves that the wait was skipped.
    CanonLiveViewOperation slow{rig_.harness.queue, reporter_, rig_.Loggers(), {1ms, 1h}};
    const auto bounded = Lumiq::Coord::CancellationTokenSource::CreateBounded(200ms);
    EXPECT_THROW(slow.DisableDepthOfFieldPreviewAsync(camera_, bounded.Token()),
                 Lumiq::Coord::OperationCanceledException);
    EXPECT_EQ(Writes(), (Pairs{{kEdsPropID_Evf_DepthOfFieldPreview, 0}}));

    // A fresh token is needed because the first one has already run out.
    const auto second = Lumiq::Coord::CancellationTokenSource::CreateBounded(200ms);
    const auto off = slow.DisableDepthOfFieldPreviewAsync(camera_, second.Token());
    EXPECT_TRUE(off.IsSuccess());
    EXPECT_EQ(off.Message(),
              "EdsGetPropertyData(kEdsPropID_Evf_DepthOfFieldPreview) for camera " + id_ + " Value: 0 OK");
    // The history covers both calls, so a count of one means the second call added no write.
    EXPECT_EQ(Writes().size(), 1U);
}

// Retries are numbered from 0, so two not-ready answers log retry 0 and retry 1 before the third
// download succeeds.
TEST_F(LiveViewSimTest, TwoNotReadyAnswersThenAPicture) {
    Start(LiveViewScenario("{}", "[" + std::string(kNotReady) + R"(, "times": 2}])"));
    Open();
    const auto picture = Picture();
    ASSERT_TRUE(picture.IsSuccess()) << picture.Message();
    EXPECT_EQ(reporter_->journal.Entries(), (std::vector<std::string>{"started", "frame 2"}));
    EXPECT_EQ(Log(LogLevel::Warning),
              (std::vector<std::string>{"Object not ready, retry 0", "Object not ready, retry 1"}));
    // The one information line is the message from opening.
    EXPECT_EQ(rig_.Messages(kLog, LogLevel::Information).size(), 1U) << "no retry summary for 2";
    // FF D8 is the marker that starts a JPEG file, which shows that image data was written and not
    // just an empty file.
    EXPECT_EQ(Lumiq::Testing::ReadText(folder_.Path() / "lv.jpg").substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(Names(folder_.Path()), std::set<std::string>{"lv.jpg"});
}

// Thirty not-ready answers give 30 retry warnings plus one closing summary, hence 31 lines with
// the summary last. The test above shows that two retries produce no summary.
TEST_F(LiveViewSimTest, ThirtyRetriesAreSummarisedAtWarning) {
    Start(LiveViewScenario("{}", "[" + std::string(kNotReady) + R"(, "times": 30}])"));
    Open();
    ASSERT_TRUE(Picture().IsSuccess());
    const auto warnings = Log(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 31U);
    EXPECT_EQ(warnings.back(), "EdsDownloadEvfImage retries: 30/50 for camera " + id_);
}

// The fault has no count and keeps firing. The operation gives up after 50 downloads, numbered 0
// to 49, returns the not-ready error, reports no frame and leaves no file.
TEST_F(LiveViewSimTest, ACameraNeverReadyFailsAfterFiftyAttempts) {
    Start(LiveViewScenario("{}", "[" + std::string(kNotReady) + "}]"));
    Open();
    const auto picture = Picture();
    EXPECT_FALSE(picture.IsSuccess());
    EXPECT_EQ(picture.EdsError(), EDS_ERR_OBJECT_NOTREADY);
    EXPECT_TRUE(picture.Message().ends_with("EdsDownloadEvfImage retry 49 for camera " + id_ +
                                            " Object not ready, retry 49"))
        << picture.Message();
    EXPECT_EQ(rig_.Calls("EdsDownloadEvfImage").size(), 50U);
    EXPECT_EQ(reporter_->journal.Entries(), std::vector<std::string>{"started"});
    EXPECT_TRUE(Names(folder_.Path()).empty());
}

// Unlike not-ready, a busy answer is not retried: the history shows two downloads, one for the
// good picture and one for the failure. A failed picture must leave an existing file of the same
// name unchanged.
TEST_F(LiveViewSimTest, BusyDownloadEndsAtOnceAndLeavesTheEarlierPicture) {
    Start(LiveViewScenario());
    Open();
    ASSERT_TRUE(Picture("f.jpg").IsSuccess());
    const std::string before = Lumiq::Testing::ReadText(folder_.Path() / "f.jpg");
    // Added only now so that the first picture can succeed; Control returns 0 when it accepts the
    // request.
    ASSERT_EQ(
        rig_.harness.simulator.Control(
            R"({"action": "add_fault", "fault": {"fn": "EdsDownloadEvfImage", "error": "EDS_ERR_DEVICE_BUSY"}})"),
        0U);
    const auto picture = Picture("f.jpg");
    EXPECT_FALSE(picture.IsSuccess());
    EXPECT_EQ(picture.EdsError(), EDS_ERR_DEVICE_BUSY);
    EXPECT_EQ(rig_.Calls("EdsDownloadEvfImage").size(), 2U);
    EXPECT_EQ(Log(LogLevel::Error),
              std::vector<std::string>{"EdsDownloadEvfImage Device is busy Error: EDS_ERR_DEVICE_BUSY"});
    EXPECT_EQ(Lumiq::Testing::ReadText(folder_.Path() / "f.jpg"), before);
    EXPECT_EQ(Names(folder_.Path()), std::set<std::string>{"f.jpg"});
}

// The file stream is created before the image reference, so a failure there leaves nothing to give
// back. A release call at this point would mean releasing something never obtained.
TEST_F(LiveViewSimTest, StreamCreationFailureReleasesNothing) {
    Start(LiveViewScenario());
    Open();
    // This folder is never created, and the operation does not create it either, so opening the
    // file stream fails.
    const std::string missing = (folder_.Path() / "missing").string();
    const auto picture = live_.LiveViewPictureAsync(camera_, missing, "lv.jpg", rig_.Token());
    EXPECT_FALSE(picture.IsSuccess());
    EXPECT_EQ(picture.Message(), "EdsCreateFileStream(" + missing + "/lv.jpg) for camera " + id_ +
                                     " Error: EDS_ERR_FILE_OPEN_ERROR");
    EXPECT_EQ(Log(LogLevel::Error), std::vector<std::string>{"Failed to create file stream for " + missing +
                                                             "/lv.jpg. Error: EDS_ERR_FILE_OPEN_ERROR"});
    EXPECT_TRUE(rig_.Calls("EdsRelease").empty());
    EXPECT_TRUE(rig_.Calls("EdsCreateEvfImageRef").empty());
}

// Names are joined the way std::filesystem joins paths: "..x.jpg" is an ordinary file name, and an
// absolute name replaces the folder, so that picture lands in the other directory.
TEST_F(LiveViewSimTest, FileNamesAreJoinedAsWrittenAndANulIsRefused) {
    Start(LiveViewScenario());
    Open();
    Lumiq::Testing::TempDirectory elsewhere;
    const std::string absolute = (elsewhere.Path() / "abs.jpg").string();
    for (const std::string& name : {std::string("lv_1.jpg"), std::string("..x.jpg"), absolute}) {
        const auto picture = Picture(name);
        EXPECT_TRUE(picture.IsSuccess()) << name << ": " << picture.Message();
    }
    EXPECT_EQ(Names(folder_.Path()), (std::set<std::string>{"lv_1.jpg", "..x.jpg"}));
    EXPECT_EQ(Names(elsewhere.Path()), std::set<std::string>{"abs.jpg"});

    // Counted first so that the check below can show the refusal came before any stream was
    // opened.
    const std::size_t streams = rig_.Calls("EdsCreateFileStream").size();
    // The explicit length of 7 keeps the NUL and the text after it; without it the string would
    // end after "x". The refusal comes from the operation itself, so the SDK error stays 0.
    const auto refused = Picture(std::string("x\0y.jpg", 7));
    EXPECT_FALSE(refused.IsSuccess());
    EXPECT_EQ(refused.EdsError(), 0U);
    EXPECT_EQ(refused.Message(),
              "LiveViewPictureAsync for camera " + id_ + " Error: fileName contains a NUL character");
    EXPECT_EQ(Log(LogLevel::Error),
              std::vector<std::string>{"LiveViewPictureAsync: fileName contains a NUL character for camera " +
                                       id_});
    EXPECT_EQ(rig_.Calls("EdsCreateFileStream").size(), streams);
    EXPECT_EQ(Names(folder_.Path()), (std::set<std::string>{"lv_1.jpg", "..x.jpg"}));
}

// Fifty tries at 30ms apart would take about 1.5 seconds, so the 100ms limit expires during the
// retries. Cancellation throws, and the count of live SDK objects must return to its value from
// before the picture.
TEST_F(LiveViewSimTest, PictureCancelledWhileWaitingGivesEverythingBack) {
    Start(LiveViewScenario("{}", "[" + std::string(kNotReady) + "}]"));
    CanonLiveViewOperation patient{rig_.harness.queue, reporter_, rig_.Loggers(), {30ms, 1ms}};
    ASSERT_TRUE(patient.OpenLiveViewAsync(camera_, rig_.Token()).IsSuccess());
    const std::int32_t alive = rig_.LiveObjects();
    const auto bounded = Lumiq::Coord::CancellationTokenSource::CreateBounded(100ms);
    EXPECT_THROW(patient.LiveViewPictureAsync(camera_, folder_.Path().string(), "lv.jpg", bounded.Token()),
                 Lumiq::Coord::OperationCanceledException);
    EXPECT_EQ(rig_.LiveObjects(), alive);
    EXPECT_TRUE(Names(folder_.Path()).empty());
}

// The first picture reads the zoom rectangle, the coordinate system and the zoom limits, then
// caches them; later pictures read only the current zoom position.
TEST_F(LiveViewSimTest, FirstPictureReadsGeometryAndZoomLimitsLaterOnlyTheCurrentPosition) {
    Start(LiveViewScenario("{}", "[]", R"(, "power_zoom": {"min": 10, "max": 90, "start": 20})"));
    // This call and the power_zoom scenario set the test apart from the next one, where no zoom
    // property is read.
    camera_->PowerZoom().ExchangeInfo(1);
    Open();
    // Opening reads properties too, so only reads after this index belong to the picture.
    const std::size_t before = ReadProps().size();
    ASSERT_TRUE(Picture().IsSuccess());
    auto reads = ReadProps();
    EXPECT_EQ(
        std::vector<std::uint64_t>(reads.begin() + static_cast<std::ptrdiff_t>(before), reads.end()),
        (std::vector<std::uint64_t>{
            kEdsPropID_Evf_ZoomRect, kEdsPropID_Evf_CoordinateSystem, kEdsPropID_Evf_PowerZoom_MinPosition,
            kEdsPropID_Evf_PowerZoom_MaxPosition, kEdsPropID_Evf_PowerZoom_CurPosition}));
    const auto evf = camera_->Evf();
    EXPECT_TRUE(evf.EvfGeometryValid);
    EXPECT_EQ(evf.EvfCoordinateSystem.width, 6000);
    EXPECT_EQ(evf.EvfZoomRect.size.width, 1200);
    EXPECT_EQ(camera_->PowerZoom().Position().Min(), 10);
    EXPECT_EQ(camera_->PowerZoom().Position().Max(), 90);
    EXPECT_EQ(camera_->PowerZoom().Position().Cur(), 20);

    // The geometry is still valid and the limits are known, so the second picture adds exactly one
    // read.
    ASSERT_TRUE(Picture().IsSuccess());
    EXPECT_EQ(ReadProps().size(), reads.size() + 1);
    EXPECT_EQ(ReadProps().back(), kEdsPropID_Evf_PowerZoom_CurPosition);
}

// Checks a range of IDs rather than a single one, from the current position up to the minimum
// position.
TEST_F(LiveViewSimTest, WithoutPowerZoomNoZoomIsRead) {
    Start(LiveViewScenario());
    Open();
    ASSERT_TRUE(Picture().IsSuccess());
    for (const std::uint64_t prop : ReadProps()) {
        EXPECT_FALSE(prop >= kEdsPropID_Evf_PowerZoom_CurPosition &&
                     prop <= kEdsPropID_Evf_PowerZoom_MinPosition)
            << prop;
    }
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
