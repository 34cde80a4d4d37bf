/*
 * Exercises autofocus, live view position and power zoom against the simulator, judging them by
 * the SDK calls the simulator logged as well as by results and log texts. InputSimTest joins the
 * real queue, live view and property operations with a RecordingWaiter, which replaces the long
 * event waits and notes what was asked for. A test must call Start with its scenario before it
 * uses the camera. Many cases look at cleanup: after a failure or a cancellation the shutter
 * button, the AF mode and live view must be back as they were.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Completion.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/util/TimerFactory.hpp"
#include "camera/Canon/Events/CanonEventWaiter.hpp"
#include "camera/Canon/Events/ICanonEventProcessingWaiter.hpp"
#include "camera/Canon/Operations/Impl/CanonInputOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonLiveViewOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonPowerZoomOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonPropertyOperation.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/testing/LiveViewSimSupport.hpp"
#include "camera/testing/SimCameraRig.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/ArgumentOutOfRangeException.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Canon::Operations::Impl {
namespace {

using namespace std::chrono_literals;
using Events::CanonEventWaiter;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::LogLevel;
using LumiqServerApi::Abstraction::Enum::FocusVStr;
using LumiqServerApi::Abstraction::Enum::PowerZoomDriveType;
using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
using Canon::Testing::CallArgs;
using Canon::Testing::LiveViewScenario;
using Values::Event::CanonEventArgs;
using Values::Event::CanonEventKind;

constexpr const char* kLog = CanonInputOperation::kSourceContext;

// Records every wait asked for, with the SDK commands sent before it began. A wait now either ends at
// once or, with `blockNow`, only when its token is cancelled; a prepared wait is a real deferred waiter
// that ends `preparedLimit` after its start, and its disposal is recorded.
class RecordingWaiter final : public Events::ICanonEventProcessingWaiter {
  public:
    // One requested wait, kept with the caller's own limits so that a test can check them although
    // the recorder does not wait that long.
    struct Wait {
        CanonEventKind Kinds;
        CanonEventWaiter::Predicate Predicate;
        std::chrono::milliseconds Timeout;
        std::chrono::milliseconds QuietPeriod;
        // The commands sent up to the moment of the request. They prove the order of command and
        // wait, which a list of waits alone could not show.
        Pairs CommandsBefore;
    };

    explicit RecordingWaiter(const Canon::Testing::SimCameraRig& rig) : rig_(rig) {}

    // Records before it blocks, so a wait that ends by cancellation is still listed.
    void WaitForEventProcessingCoreAsync(CanonEventKind kinds, CanonEventWaiter::Predicate predicate,
                                         std::chrono::milliseconds timeout,
                                         std::chrono::milliseconds quietPeriod,
                                         const CancellationToken& token) override {
        Record(kinds, std::move(predicate), timeout, quietPeriod);
        if (blockNow) {
            // Nothing ever completes this temporary object, so the wait can end through the token
            // alone. A test that sets blockNow must therefore pass a token that gets cancelled.
            Lumiq::Coord::Completion<void>().Wait(token);
        }
    }
    // Notes the caller's timeout but builds the waiter with preparedLimit instead. A request for 3
    // s is thus recorded as 3 s and yet ends after 1 ms by default.
    Events::CanonEventWaitHandle PrepareWaitForEventProcessingCore(CanonEventKind kinds,
                                                                   CanonEventWaiter::Predicate predicate,
                                                                   std::chrono::milliseconds timeout,
                                                                   std::chrono::milliseconds quietPeriod,
                                                                   const CancellationToken& token) override {
        // The predicate is copied here and moved just below, since both the record and the real
        // waiter need it.
        Record(kinds, predicate, timeout, quietPeriod);
        auto waiter =
            std::make_shared<CanonEventWaiter>(kinds, std::move(predicate), preparedLimit, quietPeriod, token,
                                               false, timers_, Lumiq::Log::Logger());
        // The callback holds a plain this, so the recorder has to outlive the handles it gives
        // out.
        return Events::CanonEventWaitHandle(waiter, [this]() noexcept {
            std::lock_guard lock(mutex_);
            ++disposed_;
        });
    }

    // Returns a copy, so a test can inspect the waits and call their predicates without holding
    // the lock.
    std::vector<Wait> Waits() const {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    int Disposed() const {
        std::lock_guard lock(mutex_);
        return disposed_;
    }

    // This and preparedLimit have no lock; tests set them before starting the operation that reads
    // them.
    bool blockNow = false;
    std::chrono::milliseconds preparedLimit{1};

  private:
    void Record(CanonEventKind kinds, CanonEventWaiter::Predicate predicate,
                std::chrono::milliseconds timeout, std::chrono::milliseconds quietPeriod) {
        // The call log is read before the mutex is taken, which keeps the lock to the single
        // push_back.
        Wait wait{kinds, std::move(predicate), timeout, quietPeriod,
                  CallArgs(rig_.Calls("EdsSendCommand"), "command", "param")};
        std::lock_guard lock(mutex_);
        waits_.push_back(std::move(wait));
    }

    const Canon::Testing::SimCameraRig& rig_;
    Utils::TimerFactory timers_;
    mutable std::mutex mutex_;
    std::vector<Wait> waits_;  // guarded by mutex_
    int disposed_ = 0;         // guarded by mutex_
};

class InputSimTest : public ::testing::Test {
  protected:
    // Called by each test instead of from SetUp, because the scenario differs from test to test.
    // The id is kept for building expected messages.
    void Start(const std::string& scenario) {
        rig_.Start(scenario, {"SIM000000001"});
        camera_ = rig_.Camera();
        id_ = State::CameraListItemExtensions::GetId(*camera_);
    }
    Pairs Commands() const { return CallArgs(rig_.Calls("EdsSendCommand"), "command", "param"); }
    Pairs Writes() const { return CallArgs(rig_.Calls("EdsSetPropertyData"), "prop", "value"); }
    // Filters the logged writes by property and keeps their order, so switch and restore can be
    // checked without the live view writes between them.
    Pairs AfWrites() const {
        Pairs af;
        for (const auto& write : Writes()) {
            if (write.first == kEdsPropID_AFMode) {
                af.push_back(write);
            }
        }
        return af;
    }
    // Reads the mode back from the camera through the property operation, which shows the state
    // really reached and not merely that a write was sent.
    std::optional<std::int64_t> AfMode() {
        return properties_
            ->GetPropertyAsync(camera_, LumiqServerApi::Abstraction::PropertyIdType::Settable::AfMode(),
                               rig_.Token())
            .ResultData()
            .ValueInt();
    }
    // The file is thrown away with its directory; what the tests need is the geometry that taking
    // a picture stores on the camera. The assertion leaves this helper alone, so the calling test
    // continues after a failure.
    void TakePicture() {
        Lumiq::Testing::TempDirectory folder;
        const auto picture =
            live_->LiveViewPictureAsync(camera_, folder.Path().string(), "lv.jpg", rig_.Token());
        ASSERT_TRUE(picture.IsSuccess()) << picture.Message();
    }
    std::vector<std::string> Log(LogLevel level) { return rig_.Messages(kLog, level); }

    // Comes first because the members below take its queue and loggers, and the waiter keeps a
    // reference to it.
    Canon::Testing::SimCameraRig rig_;
    std::shared_ptr<RecordingWaiter> waiter_ = std::make_shared<RecordingWaiter>(rig_);
    // Pauses of 1 ms keep opening and closing live view from slowing the tests.
    std::shared_ptr<CanonLiveViewOperation> live_ = std::make_shared<CanonLiveViewOperation>(
        rig_.harness.queue, std::make_shared<Canon::Testing::RecordingReporter>(), rig_.Loggers(),
        CanonLiveViewPauses{1ms, 1ms});
    std::shared_ptr<CanonPropertyOperation> properties_ = std::make_shared<CanonPropertyOperation>(
        std::make_shared<CanonInternalPropertyOperation>(rig_.harness.queue, rig_.Loggers()), rig_.Loggers());
    CanonInputOperation input_{rig_.harness.queue, live_, properties_, waiter_, rig_.Loggers()};
    std::shared_ptr<State::CameraListItem> camera_;
    std::string id_;
};

// Holds two texts because a refusal is worded differently in the result (trace) and in the log
// (error).
struct RangeCase {
    const char* name;
    double vx1;
    double vy1;
    const char* trace;
    const char* error;
};

class PositionRangeSimTest : public InputSimTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PositionRangeSimTest, OutOfRangeIsRefusedBeforeAnySdkWork) {
    Start(LiveViewScenario());
    // Marks the geometry as valid by hand, without a picture. Otherwise the missing geometry could
    // be the reason for the refusal and the range check would go untested.
    camera_->UpdateEvf([](auto& evf) { evf.EvfGeometryValid = true; });
    const auto moved = input_.SetLvPositionAsync(camera_, GetParam().vx1, GetParam().vy1, rig_.Token());
    EXPECT_FALSE(moved.IsSuccess());
    // The error code stays 0 because the refusal is not an SDK error; the reason is found in the
    // message alone.
    EXPECT_EQ(moved.EdsError(), 0U);
    EXPECT_EQ(moved.Message(), "SetLvPositionAsync for camera " + id_ + " Error: " + GetParam().trace);
    EXPECT_EQ(Log(LogLevel::Error),
              std::vector<std::string>{std::string("SetLvPositionAsync: ") + GetParam().error +
                                       " for camera " + id_ + ". Must be between 0 and 1."});
    EXPECT_TRUE(Writes().empty());
}

// NaN has its own case because comparisons such as v < 0 and v > 1 are both false for it, so a
// check written that way would let it through. It must be refused and printed as "NaN".
INSTANTIATE_TEST_SUITE_P(Cases, PositionRangeSimTest,
                         ::testing::Values(RangeCase{"VxAboveOne", 1.5, 0.5, "VX1=1.5 not in range [0,1]",
                                                     "Invalid VX1 value 1.5"},
                                           RangeCase{"VyBelowZero", 0.5, -0.1, "VY1=-0.1 not in range [0,1]",
                                                     "Invalid VY1 value -0.1"},
                                           RangeCase{"VxNotANumber", std::nan(""), 0.5,
                                                     "VX1=NaN not in range [0,1]", "Invalid VX1 value NaN"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputSimTest, PositionNeedsTheGeometryOfAPictureAndAMoveUsesItUp) {
    Start(LiveViewScenario());
    // No picture has been taken yet, so there is no geometry from which to work out a position.
    const auto early = input_.SetLvPositionAsync(camera_, 0.5, 0.25, rig_.Token());
    EXPECT_FALSE(early.IsSuccess());
    EXPECT_EQ(early.EdsError(), 0U);
    EXPECT_EQ(early.Message(),
              "SetLvPositionAsync for camera " + id_ +
                  " Error: EvfCoordinateSystem and EvfZoomRect are not valid. You must get live view "
                  "image first.");

    ASSERT_TRUE(live_->OpenLiveViewAsync(camera_, rig_.Token()).IsSuccess());
    TakePicture();
    const auto moved = input_.SetLvPositionAsync(camera_, 0.5, 0.25, rig_.Token());
    ASSERT_TRUE(moved.IsSuccess()) << moved.Message();
    EXPECT_EQ(moved.Message(), "EdsSetPropertyData(kEdsPropID_Evf_ZoomPosition) for camera " + id_ + " OK");
    // The logged value is the x coordinate: 0.5 gives 2400 here and 1 gives 4800 further down, so
    // it grows in step with the fraction. The y coordinate is checked after the next picture.
    EXPECT_EQ(Writes().back(), (std::pair<std::uint64_t, std::uint64_t>{kEdsPropID_Evf_ZoomPosition, 2400}));
    // The values are within range, yet the move fails because the previous one used up the
    // geometry. A new picture is needed before each further move.
    EXPECT_FALSE(input_.SetLvPositionAsync(camera_, 1, 1, rig_.Token()).IsSuccess());

    TakePicture();
    // The second picture brings back the position set before, 2400 from x = 0.5 and 800 from y =
    // 0.25, and makes the geometry valid again.
    EXPECT_EQ(camera_->Evf().EvfZoomRect.point.x, 2400);
    EXPECT_EQ(camera_->Evf().EvfZoomRect.point.y, 800);
    EXPECT_TRUE(input_.SetLvPositionAsync(camera_, 1, 1, rig_.Token()).IsSuccess());
    EXPECT_EQ(Writes().back(), (std::pair<std::uint64_t, std::uint64_t>{kEdsPropID_Evf_ZoomPosition, 4800}));
}

TEST_F(InputSimTest, ManualFocusSwitchesToOneShotPressesThreeTimesFallsBackAndRestores) {
    // The camera starts with AF mode 3 and its shutter autofocus set to fail, so all three presses
    // are used up before the live view fallback takes over.
    Start(LiveViewScenario(R"({"0x404": {"value": 3}})", "[]", R"(, "shutter": {"af_fails": true})"));
    const auto focus = input_.SetFocusAsync(camera_, FocusVStr::Auto, rig_.Token());
    ASSERT_TRUE(focus.IsSuccess()) << focus.Message();
    EXPECT_NE(focus.Message().find(" Fallback to AF using LV"), std::string::npos);
    EXPECT_EQ(AfWrites(), (Pairs{{kEdsPropID_AFMode, 0}, {kEdsPropID_AFMode, 3}}));
    // The switch to mode 0 must be the first write and the return to 3 the last, so that the
    // fallback's own live view writes lie between them.
    EXPECT_EQ(Writes().front(), (std::pair<std::uint64_t, std::uint64_t>{kEdsPropID_AFMode, 0}));
    EXPECT_EQ(Writes().back(), (std::pair<std::uint64_t, std::uint64_t>{kEdsPropID_AFMode, 3}));
    // Three presses with their releases make six commands, and the fallback adds AF on and off,
    // eight in all. The button is released after a failed press too, before the next try.
    EXPECT_EQ(Commands(), (Pairs{{kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Halfway},
                                 {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF},
                                 {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Halfway},
                                 {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF},
                                 {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Halfway},
                                 {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF},
                                 {kEdsCameraCommand_DoEvfAf, kEdsCameraCommand_EvfAf_ON},
                                 {kEdsCameraCommand_DoEvfAf, kEdsCameraCommand_EvfAf_OFF}}));
    // One warning for each failed press.
    EXPECT_EQ(Log(LogLevel::Warning).size(), 3U);
    EXPECT_EQ(AfMode(), 3);
    // The last write restores the AF mode, so the one before it must be the write that turns live
    // view mode off.
    EXPECT_EQ(Writes()[Writes().size() - 2],
              (std::pair<std::uint64_t, std::uint64_t>{kEdsPropID_Evf_Mode, 0}))
        << "the fallback closed live view";
}

// The default scenario needs no mode change, so there is nothing to restore either and the write
// log must stay empty. The first press succeeds, hence "Try 1/3" in both halves of the message.
TEST_F(InputSimTest, OneShotFocusMakesNoAfModeWrite) {
    Start(LiveViewScenario());
    const auto focus = input_.SetFocusAsync(camera_, FocusVStr::Auto, rig_.Token());
    ASSERT_TRUE(focus.IsSuccess());
    EXPECT_EQ(focus.Message(),
              "EdsSendCommand(kEdsCameraCommand_PressShutterButton, ShutterButton_Halfway) for camera " +
                  id_ +
                  " Try 1/3 OK EdsSendCommand(kEdsCameraCommand_PressShutterButton, "
                  "ShutterButton_OFF) for camera " +
                  id_ + " Try 1/3 OK");
    EXPECT_TRUE(Writes().empty());
}

TEST_F(InputSimTest, BusyFirstPressIsTriedAgainAtOnce) {
    // The fault matches the half press and strikes once, so the first try fails with a busy camera
    // and the second goes through.
    Start(LiveViewScenario(
        "{}",
        R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": 1}, "times": 1, "error": "EDS_ERR_DEVICE_BUSY"}])"));
    const auto focus = input_.SetFocusAsync(camera_, FocusVStr::Auto, rig_.Token());
    ASSERT_TRUE(focus.IsSuccess());
    EXPECT_EQ(Log(LogLevel::Warning), std::vector<std::string>{"Autofocus failed for camera " + id_ +
                                                               " with error EDS_ERR_DEVICE_BUSY. Try (1/3)"});
    EXPECT_EQ(focus.Message(),
              "EdsSendCommand(kEdsCameraCommand_PressShutterButton, ShutterButton_Halfway) for camera " +
                  id_ +
                  " Try 2/3 OK EdsSendCommand(kEdsCameraCommand_PressShutterButton, "
                  "ShutterButton_OFF) for camera " +
                  id_ + " Try 2/3 OK");
    // Two tries give two press and release pairs. The failed press is also followed by a release,
    // although the message tells of the second try alone.
    EXPECT_EQ(Commands(), (Pairs{{kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Halfway},
                                 {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF},
                                 {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Halfway},
                                 {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF}}));
}

TEST_F(InputSimTest, FocusCancelledDuringItsPressReleasesTheButtonAndRestoresTheAfMode) {
    // The half press takes 300 ms while the token is cancelled after 50 ms, so the cancellation
    // arrives with the press under way.
    Start(LiveViewScenario(
        R"({"0x404": {"value": 3}})",
        R"([{"fn": "EdsSendCommand", "args": {"command": 4, "param": 1}, "delay_ms": 300}])"));
    const auto bounded = CancellationTokenSource::CreateBounded(50ms);
    EXPECT_THROW(input_.SetFocusAsync(camera_, FocusVStr::Auto, bounded.Token()), OperationCanceledException);
    EXPECT_EQ(AfMode(), 3);
    // The release and the AF mode restore are sent although the caller's token is already
    // cancelled, so these cleanup steps must not depend on that token. No second press follows.
    EXPECT_EQ(Commands(), (Pairs{{kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_Halfway},
                                 {kEdsCameraCommand_PressShutterButton, CameraCommand_ShutterButton_OFF}}));
    EXPECT_EQ(AfWrites(), (Pairs{{kEdsPropID_AFMode, 0}, {kEdsPropID_AFMode, 3}}));
}

TEST_F(InputSimTest, LiveViewFocusWaitsForLensEventsAfterTheOnCommandThenTurnsAfOff) {
    Start(LiveViewScenario());
    ASSERT_TRUE(live_->OpenLiveViewAsync(camera_, rig_.Token()).IsSuccess());
    const auto focus = input_.SetLvFocusAsync(camera_, FocusVStr::Auto, rig_.Token());
    ASSERT_TRUE(focus.IsSuccess()) << focus.Message();
    EXPECT_EQ(focus.Message(), "EdsSendCommand(kEdsCameraCommand_DoEvfAf, EvfAf_ON) for camera " + id_ +
                                   " OK EdsSendCommand(kEdsCameraCommand_DoEvfAf, EvfAf_OFF) for camera " +
                                   id_ + " OK");
    // The wait is looked at after the operation has ended. There must be a single one, for
    // property events, with a limit of 3 s and a quiet period of 1 s.
    const auto waits = waiter_->Waits();
    ASSERT_EQ(waits.size(), 1U);
    EXPECT_EQ(waits[0].Kinds, CanonEventKind::Property);
    EXPECT_EQ(waits[0].Timeout, 3s);
    EXPECT_EQ(waits[0].QuietPeriod, 1s);
    // AF was already on and not yet off when the wait began, so the wait covers the time in which
    // the lens moves.
    EXPECT_EQ(waits[0].CommandsBefore, (Pairs{{kEdsCameraCommand_DoEvfAf, kEdsCameraCommand_EvfAf_ON}}));
    ASSERT_TRUE(waits[0].Predicate);
    // The predicate must look at both the event and the property: a changed lens status counts,
    // while a change of another property or a changed description of the lens status does not.
    EXPECT_TRUE(waits[0].Predicate(
        CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged, kEdsPropID_LensStatus, 0)));
    EXPECT_FALSE(
        waits[0].Predicate(CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyChanged, 0x417, 0)));
    EXPECT_FALSE(waits[0].Predicate(
        CanonEventArgs::ForProperty(kEdsPropertyEvent_PropertyDescChanged, kEdsPropID_LensStatus, 0)));
    EXPECT_EQ(Commands(), (Pairs{{kEdsCameraCommand_DoEvfAf, kEdsCameraCommand_EvfAf_ON},
                                 {kEdsCameraCommand_DoEvfAf, kEdsCameraCommand_EvfAf_OFF}}));
}

TEST_F(InputSimTest, LiveViewFocusCancelledDuringItsWaitStillTurnsAfOff) {
    Start(LiveViewScenario());
    ASSERT_TRUE(live_->OpenLiveViewAsync(camera_, rig_.Token()).IsSuccess());
    // Makes the wait last until the token is cancelled after 50 ms, so the exception comes from
    // within the wait, between the on and the off command.
    waiter_->blockNow = true;
    const auto bounded = CancellationTokenSource::CreateBounded(50ms);
    EXPECT_THROW(input_.SetLvFocusAsync(camera_, FocusVStr::Auto, bounded.Token()),
                 OperationCanceledException);
    // AF must be turned off even though the operation leaves by an exception; otherwise the camera
    // would be left focusing.
    EXPECT_EQ(Commands(), (Pairs{{kEdsCameraCommand_DoEvfAf, kEdsCameraCommand_EvfAf_ON},
                                 {kEdsCameraCommand_DoEvfAf, kEdsCameraCommand_EvfAf_OFF}}));
}

TEST_F(InputSimTest, FallbackWaitCountsFromBeforeTheOpenAndIsDisposed) {
    Start(LiveViewScenario());
    const auto focus = input_.SetFocusUsingLvAsync(camera_, FocusVStr::Auto, rig_.Token());
    ASSERT_TRUE(focus.IsSuccess()) << focus.Message();
    const auto waits = waiter_->Waits();
    // The first entry is the wait prepared before live view is opened, and the second is the lens
    // wait of the focus itself.
    ASSERT_EQ(waits.size(), 2U);
    EXPECT_EQ(waits[0].Kinds, CanonEventKind::Property);
    // No predicate is given, so the prepared wait takes property events of whatever property.
    EXPECT_FALSE(waits[0].Predicate);
    EXPECT_EQ(waits[0].Timeout, 3s);
    EXPECT_EQ(waits[0].QuietPeriod, 300ms);
    EXPECT_TRUE(rig_.Calls("EdsGetPropertySize").size() >= 2U);
    // One and not two: the second wait hands out no handle, so there is nothing of it to dispose
    // of.
    EXPECT_EQ(waiter_->Disposed(), 1);
    // Closing mirrors opening: mode 1 then output 3 on the way in, output 1 then mode 0 on the way
    // out.
    EXPECT_EQ(Writes(), (Pairs{{kEdsPropID_Evf_Mode, 1},
                               {kEdsPropID_Evf_OutputDevice, 3},
                               {kEdsPropID_Evf_OutputDevice, 1},
                               {kEdsPropID_Evf_Mode, 0}}));
}

TEST_F(InputSimTest, FallbackThatFailsAfterItsOpenStillClosesLiveView) {
    Start(LiveViewScenario());
    // One hour as the limit, together with the 300 ms quiet period, keeps the prepared wait from
    // ending within the 100 ms the token allows. Cancellation therefore hits after the open and
    // before the focus.
    waiter_->preparedLimit = 1h;
    const auto bounded = CancellationTokenSource::CreateBounded(100ms);
    EXPECT_THROW(input_.SetFocusUsingLvAsync(camera_, FocusVStr::Auto, bounded.Token()),
                 OperationCanceledException);
    // The same four writes as in a successful run, so the close happens on the exception path as
    // well.
    EXPECT_EQ(Writes(), (Pairs{{kEdsPropID_Evf_Mode, 1},
                               {kEdsPropID_Evf_OutputDevice, 3},
                               {kEdsPropID_Evf_OutputDevice, 1},
                               {kEdsPropID_Evf_Mode, 0}}));
    EXPECT_EQ(waiter_->Disposed(), 1);
}

TEST_F(InputSimTest, FallbackWhoseOpenFailsReturnsTheOpenAndDisposesItsWait) {
    // The fault has no "times" entry and matches the size query for the live view mode, the first
    // thing the message of the failed open names.
    Start(LiveViewScenario(
        "{}",
        R"([{"fn": "EdsGetPropertySize", "args": {"prop": "0x501"}, "error": "EDS_ERR_DEVICE_BUSY"}])"));
    const auto focus = input_.SetFocusUsingLvAsync(camera_, FocusVStr::Auto, rig_.Token());
    EXPECT_FALSE(focus.IsSuccess());
    EXPECT_EQ(focus.Message(),
              "Camera: " + id_ + " EdsGetPropertySize($kEdsPropID_Evf_Mode) Error: EDS_ERR_DEVICE_BUSY");
    // The wait was prepared before the open was tried, so it has to be disposed of on this early
    // return too. No focus command is sent.
    EXPECT_EQ(waiter_->Disposed(), 1);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(InputSimTest, FocusValueOtherThanAutoIsRefused) {
    Start(LiveViewScenario());
    // The cast makes a value that FocusVStr::Auto does not equal, which shows that other values
    // are turned away and not treated as auto.
    const auto focus = input_.SetFocusAsync(camera_, static_cast<FocusVStr>(5), rig_.Token());
    EXPECT_FALSE(focus.IsSuccess());
    EXPECT_EQ(focus.EdsError(), 0U);
    EXPECT_EQ(focus.Message(),
              "SetFocusAsync for camera " + id_ + " Error: VStr='5' not supported (must be 'auto')");
    EXPECT_EQ(Log(LogLevel::Error),
              std::vector<std::string>{"SetFocusAsync: Unsupported VStr value 5 for camera " + id_ +
                                       ". Only 'auto' is supported."});
    // Not even the AF mode was read, so the value is checked before the camera is touched.
    EXPECT_TRUE(rig_.Calls("EdsGetPropertyData").empty());
}

// Here param is the number expected in the logged SDK command, and member is the name expected in
// the result message.
struct DriveCase {
    const char* name;
    PowerZoomDriveType type;
    std::uint64_t param;
    const char* member;
};

class PowerZoomSimTest : public InputSimTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(PowerZoomSimTest, SendsTheDriveValue) {
    // The extra camera entry gives the simulated lens a power zoom range; without it the drive
    // command is refused, as the last test shows.
    Start(LiveViewScenario("{}", "[]", R"(, "power_zoom": {"min": 0, "max": 100})"));
    CanonPowerZoomOperation zoom{rig_.harness.queue, rig_.Loggers()};
    const auto driven = zoom.PowerZoomDriveAsync(camera_, GetParam().type, rig_.Token());
    ASSERT_TRUE(driven.IsSuccess());
    EXPECT_EQ(driven.Message(),
              std::string("EdsSendCommand(kEdsCameraCommand_DrivePowerZoom, ") + GetParam().member + ") OK");
    // Exactly one command may be sent, with the converted value as its parameter: 0x12 for
    // LimitOnTele and 0 for Stop.
    EXPECT_EQ(Commands(), (Pairs{{kEdsCameraCommand_DrivePowerZoom, GetParam().param}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerZoomSimTest,
                         ::testing::Values(DriveCase{"LimitOnTele", PowerZoomDriveType::LimitOnTele, 0x12,
                                                     "kEdsDrivePowerZoom_LimitOn_Tele"},
                                           DriveCase{"Stop", PowerZoomDriveType::Stop, 0,
                                                     "kEdsDrivePowerZoom_Stop"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputSimTest, PowerZoomRefusesAnUnknownDriveAndReportsALensWithout) {
    // This scenario has no power zoom entry. It serves both halves of the test, first a value that
    // cannot be converted and then a proper one that the lens does not support.
    Start(LiveViewScenario());
    CanonPowerZoomOperation zoom{rig_.harness.queue, rig_.Loggers()};
    try {
        zoom.PowerZoomDriveAsync(camera_, static_cast<PowerZoomDriveType>(5), rig_.Token());
        // Reached if no exception was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const ArgumentOutOfRangeException& exception) {
        EXPECT_EQ(exception.ParamName(), "powerZoomDriveType");
        EXPECT_EQ(exception.ActualValue(), 5);
    }
    // The value is converted before the command is sent, so the refused call left no trace at the
    // camera.
    EXPECT_TRUE(Commands().empty());

    const auto driven = zoom.PowerZoomDriveAsync(camera_, PowerZoomDriveType::LimitOffWide, rig_.Token());
    EXPECT_FALSE(driven.IsSuccess());
    // An unsupported lens is reported through the result, not by an exception. The 7 is the number
    // of EDS_ERR_NOT_SUPPORTED, which the log line spells out.
    EXPECT_EQ(driven.EdsError(), 7U);
    EXPECT_EQ(
        rig_.Messages(CanonPowerZoomOperation::kSourceContext, LogLevel::Error),
        std::vector<std::string>{"Failed to execute PowerZoomDrive on camera " + id_ +
                                 " with PowerZoomDriveType: LimitOffWide. Error: EDS_ERR_NOT_SUPPORTED"});
}

}  // namespace
}  // namespace Lumiqhost::Canon::Operations::Impl
