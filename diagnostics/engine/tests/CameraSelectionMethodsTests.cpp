/*
 * Drives the select, list and probe camera handlers through their public entry points and checks
 * the JSON they write, the order of session calls, the retry waits and the log lines. The state
 * store and camera state are real, while opening, closing and rescanning are fakes that note each
 * call in a journal. A select test first arranges the known cameras and the scripted open results,
 * then sends one request and reads the single captured answer. Waiting is replaced by a callback
 * that only records the delay, so the retry schedule is checked without spending its time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/coord/OperationCanceledException.hpp"
#include "base/json/JsonReader.hpp"
#include "camera/testing/FakeRescanOperation.hpp"
#include "camera/testing/FakeSessionOperation.hpp"
#include "diagnostics/engine/Features/Camera/ListCamerasDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Camera/ProbeCameraDiagnosticsHandler.hpp"
#include "diagnostics/engine/Features/Camera/SelectCameraDiagnosticsHandler.hpp"
#include "diagnostics/engine/tests/CameraMethodsCapturingWriter.hpp"
#include "diagnostics/engine/tests/CameraMethodsFakes.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Diagnostics::Features::Camera {
namespace {

using Canon::CanonOperationResult;
using Canon::State::CameraListItem;
using Diagnostics::FakeCamera;
using Diagnostics::Request;
using Lumiq::Coord::CancellationToken;
using Lumiq::Log::LogLevel;
using CameraStateType = CameraListItem::CameraStateType;
using namespace std::chrono_literals;

// The error appears twice: in decimal at the end of the message and as the numeric code. 0x81
// therefore gives "code 129", which the retry test rebuilds for its final expectation.
CanonOperationResult<> OpenFailure(std::uint32_t error) {
    return CanonOperationResult<>(false, "EdsOpenSession Error: code " + std::to_string(error), error);
}

// The digit is the position these cameras take in the list {kA0, kB1, kA2}. kA0 and kA2 have the
// same model apart from case, so a model request fits both and shows that the first listed one
// wins, while the ports stay distinct.
const FakeCamera kA0{"SIM Camera A", "usb:1"};
const FakeCamera kB1{"SIM Camera B", "usb:2"};
const FakeCamera kA2{"sim camera a", "USB:3"};

// The handler under test is built once per test from the fakes below, and tests steer it through
// `opens_`, `onSleep_` and the session's `closeResult` before they call Select.
class SelectCameraTest : public ::testing::Test {
  protected:
    // Opens answer `opens_` in order (then success), each journaled "open <id>"; a successful open leaves
    // the camera Opened, a close ("close <id>", answering the fake's `closeResult`) leaves it Closed.
    SelectCameraTest() {
        // Replacing the callbacks after `handler_` was built still works, because the handler was
        // given a shared pointer to this same fake session.
        session_->open = [this](const std::shared_ptr<CameraListItem>& camera, const CancellationToken&) {
            journal_->Add("open " + std::to_string(camera->CameraId()));
            CanonOperationResult<> result(true, "OpenSession OK", 0);
            // Each open uses up one scripted result. With two failures queued, the first and
            // second opens fail and the third keeps the success set above.
            if (!opens_.empty()) {
                result = opens_.front();
                opens_.pop_front();
            }
            // A failed open leaves the camera's state as it was, so a test can tell a failed
            // attempt from an opened camera.
            if (result.IsSuccess()) {
                camera->SetCameraState(CameraStateType::Opened);
            }
            return result;
        };
        // The camera becomes Closed even when `closeResult` is a failure, so a test can script a
        // close that reports an error and still see the switch go on.
        session_->close = [this](const std::shared_ptr<CameraListItem>& camera, const CancellationToken&) {
            journal_->Add("close " + std::to_string(camera->CameraId()));
            camera->SetCameraState(CameraStateType::Closed);
            return session_->closeResult;
        };
    }
    // The values are matched by position, so their order has to follow the members of the
    // handler's Collaborators.
    SelectCameraDiagnosticsHandler::Collaborators Collaborators() {
        return {world_.store,
                session_,
                nullptr,
                world_.cameraState,
                tracker_,
                world_.model.log.Factory().CreateLogger(SelectCameraDiagnosticsHandler::kSourceContext),
                [this](std::chrono::milliseconds delay, const CancellationToken&) {
                    // The delay is recorded before the hook runs, so it is kept even when the hook
                    // throws to play a cancelled wait.
                    delays_.push_back(delay);
                    if (onSleep_) {
                        onSleep_();
                    }
                }};
    }
    // Clearing first leaves just this call's answer for Error() and Result(), which read the
    // writer only when it holds exactly one line. An empty string sends a request without
    // parameters.
    void Select(const std::string& parameters) {
        writer_.Clear();
        handler_.ExecuteAsync(Request("select_camera", parameters), writer_, CancellationToken::None());
    }
    // Reads the log shared by the store, the tracker and the handler, so an exact count or list in
    // a test covers lines from all of them at that level.
    std::vector<std::string> Logged(LogLevel level) const {
        std::vector<std::string> lines;
        for (const auto& line : world_.model.log.Lines()) {
            if (line.level == level) {
                lines.push_back(line.message);
            }
        }
        return lines;
    }
    // Cameras 0 to 2 known, `active` opened and active.
    void ActiveAt(std::int32_t active) {
        world_.StoreCameras({kA0, kB1, kA2});
        // The state is set directly and not through the session, so the journal is still empty
        // when the test's own request starts.
        world_.Camera(static_cast<std::size_t>(active))->SetCameraState(CameraStateType::Opened);
        world_.cameraState->SetActiveCameraIndex(active);
    }

    Diagnostics::FakeCameraWorld world_;
    std::shared_ptr<Lumiq::Testing::Journal> journal_ = std::make_shared<Lumiq::Testing::Journal>();
    std::deque<CanonOperationResult<>> opens_;
    std::shared_ptr<Canon::Testing::FakeSessionOperation> session_ =
        std::make_shared<Canon::Testing::FakeSessionOperation>(journal_);
    std::shared_ptr<Services::DiagnosticsStateSignalTracker> tracker_ =
        std::make_shared<Services::DiagnosticsStateSignalTracker>(world_.model.log.Factory());
    std::vector<std::chrono::milliseconds> delays_;
    std::function<void()> onSleep_;
    // Must stay below the world, session and tracker: members are initialized in declaration
    // order, and Collaborators() copies those pointers while this one is being built.
    SelectCameraDiagnosticsHandler handler_{Collaborators()};
    Diagnostics::CameraMethodsCapturingWriter writer_;
};

// `expected` is a position in the four-camera list of the test below, or -1 when nothing is
// chosen.
struct ResolutionCase {
    std::string name;
    std::string parameters;
    std::int32_t expected;
};

class SelectCameraResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

// Resolution is tested through static functions alone, with no handler or session involved.
TEST_P(SelectCameraResolutionTest, FirstApplicableRuleDecides) {
    Diagnostics::FakeCameraWorld world;
    // The fourth camera has neither model nor port. It makes sure that a request with empty texts
    // does not pick a camera whose texts are absent.
    const auto list = world.StoreCameras({kA0, kB1, kA2, FakeCamera{std::nullopt, std::nullopt}});
    const auto request = SelectCameraDiagnosticsHandler::DeserializeParameters(
        Contracts::Json::RawJson::Parse(GetParam().parameters));
    EXPECT_EQ(SelectCameraDiagnosticsHandler::ResolveCamera(request, *list->Items()), GetParam().expected);
}

// The rules go index, then port, then model, and the first usable member decides alone, even when
// it matches nothing: index 5 gives -1 although the port and model beside it fit camera 0. A null
// index or an empty port counts as not given and lets the next rule run. Values are compared
// ignoring case but member names are not, so "Index" is not recognized.
INSTANTIATE_TEST_SUITE_P(
    Rows, SelectCameraResolutionTest,
    ::testing::Values(ResolutionCase{"IndexInRange", R"({"index":1})", 1},
                      ResolutionCase{"IndexPastTheListIgnoresPortAndModel",
                                     R"({"index":5,"port":"usb:1","model":"SIM Camera A"})", -1},
                      ResolutionCase{"NegativeIndex", R"({"index":-1})", -1},
                      ResolutionCase{"PortIgnoringCase", R"({"port":"USB:2"})", 1},
                      ResolutionCase{"PortWinsOverModel", R"({"port":"usb:2","model":"SIM Camera A"})", 1},
                      ResolutionCase{"UnmatchedPortDoesNotFallBackToModel",
                                     R"({"port":"usb:9","model":"SIM Camera A"})", -1},
                      ResolutionCase{"ModelIgnoringCaseFirstListedWins", R"({"model":"SIM CAMERA A"})", 0},
                      ResolutionCase{"EmptyPortFallsThroughToModel", R"({"port":"","model":"SIM Camera B"})",
                                     1},
                      ResolutionCase{"NullIndexFallsThroughToPort", R"({"index":null,"port":"usb:3"})", 2},
                      ResolutionCase{"EmptyPortAndModel", R"({"port":"","model":""})", -1},
                      ResolutionCase{"NoMembers", R"({"Index":1})", -1},
                      ResolutionCase{"NotAnObject", R"([1])", -1}, ResolutionCase{"Null", R"(null)", -1}),
    [](const auto& info) { return info.param.name; });

// Two refusals are told apart: no list stored yet, and a list in which nothing matches. The second
// covers both missing parameters and an index past the end with a port that would have matched.
// The empty journal shows that no session was touched.
TEST_F(SelectCameraTest, RefusesBeforeAnyListAndWhenNothingMatches) {
    Select(R"({"index":0})");
    EXPECT_EQ(writer_.Error(), "camera_select_failed: No cameras available. Call list_cameras first.");
    world_.StoreCameras({kA0});
    Select("");
    EXPECT_EQ(writer_.Error(), "invalid_parameters: No camera matched the given index, port, or model.");
    Select(R"({"index":5,"port":"usb:1"})");
    EXPECT_EQ(writer_.Error(), "invalid_parameters: No camera matched the given index, port, or model.");
    EXPECT_TRUE(journal_->Entries().empty());
}

// No list is stored here, so a handler that looked at the list first would answer
// camera_select_failed instead of throwing. The fraction 1.5 is rejected, not cut to 1.
TEST_F(SelectCameraTest, AWrongTypedMemberFailsTheMethodBeforeTheListIsLookedAt) {
    EXPECT_THROW(Select(R"({"index":"1"})"), Lumiq::Json::JsonReadException);
    EXPECT_THROW(Select(R"({"index":1.5})"), Lumiq::Json::JsonReadException);
    EXPECT_THROW(Select(R"({"port":7})"), Lumiq::Json::JsonReadException);
    EXPECT_TRUE(writer_.Lines().empty());
}

TEST_F(SelectCameraTest, TheOpenActiveCameraIsAnsweredAtOnce) {
    ActiveAt(1);
    // A warning is planted beforehand so that its survival can show the early answer left the
    // tracker alone.
    tracker_->OnEvent(Canon::Values::Event::CanonEventArgs::ForState(kEdsStateEvent_CaptureError, 0),
                      nullptr);
    // The port differs in case but resolves to position 1, which is already active and open, so
    // neither a close nor an open may follow.
    Select(R"({"port":"USB:2"})");
    EXPECT_EQ(writer_.Result(),
              R"({"activeCameraIndex":1,"selected":{"index":1,"model":"SIM Camera B","port":"usb:2"}})");
    EXPECT_TRUE(journal_->Entries().empty());
    EXPECT_EQ(tracker_->GetRecentWarnings(5min).size(), 1u) << "nothing changed, so the warnings stay";
}

TEST_F(SelectCameraTest, TheActivePositionWhenNotOpenIsOpenedAgain) {
    ActiveAt(1);
    // Being the active position is not enough for the immediate answer; the camera must also be
    // open. As it is already closed, the journal holds one open and no close.
    world_.Camera(1)->SetCameraState(CameraStateType::Closed);
    Select(R"({"index":1})");
    EXPECT_EQ(journal_->Entries(), (std::vector<std::string>{"open 1"}));
    EXPECT_EQ(writer_.Result(),
              R"({"activeCameraIndex":1,"selected":{"index":1,"model":"SIM Camera B","port":"usb:2"}})");
}

// The journal order matters here: camera 0 is closed before camera 1 is opened. The planted
// warning has to be gone once the switch succeeds.
TEST_F(SelectCameraTest, SwitchingClosesThePreviousCameraThenOpensAndClearsTheStateWarnings) {
    ActiveAt(0);
    tracker_->OnEvent(Canon::Values::Event::CanonEventArgs::ForState(kEdsStateEvent_WillSoonShutDown, 0),
                      nullptr);
    // A failing close must not stop the switch: it only yields one warning, and the open of camera
    // 1 still follows.
    session_->closeResult = CanonOperationResult<>(false, "EdsCloseSession Error: EDS_ERR_COMM_DISCONNECTED",
                                                   EDS_ERR_COMM_DISCONNECTED);
    Select(R"({"model":"sim camera b"})");
    EXPECT_EQ(journal_->Entries(), (std::vector<std::string>{"close 0", "open 1"}));
    EXPECT_EQ(Logged(LogLevel::Information),
              (std::vector<std::string>{"Closing existing camera session at index 0"}));
    // ASSERT stops the test here, since the next check reads element 0 of the same lines.
    ASSERT_EQ(Logged(LogLevel::Warning).size(), 1u);
    EXPECT_NE(Logged(LogLevel::Warning)[0].find("Failed to close previous camera session: "),
              std::string::npos);
    EXPECT_EQ(world_.cameraState->ActiveCameraIndex(), 1);
    EXPECT_TRUE(tracker_->GetRecentWarnings(5min).empty());
    EXPECT_EQ(writer_.Result(),
              R"({"activeCameraIndex":1,"selected":{"index":1,"model":"SIM Camera B","port":"usb:2"}})");
}

// Camera 0 is the removed one in both rows; `active` is the position that was open and active
// before the request.
struct RemovedCase {
    std::string name;
    std::int32_t active;
};

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class SelectRemovedCameraTest : public SelectCameraTest, public ::testing::WithParamInterface<RemovedCase> {};

TEST_P(SelectRemovedCameraTest, IsRefusedBeforeAnythingIsClosedOrOpened) {
    ActiveAt(GetParam().active);
    // The entry stays in the list without its references, so index 0 still resolves and the
    // refusal has to come from the removal check.
    world_.Camera(0)->DropReferences();
    Select(R"({"index":0})");
    EXPECT_EQ(writer_.Error(),
              "camera_select_failed: Failed to open camera session: the camera was removed; call "
              "list_cameras first.");
    EXPECT_TRUE(journal_->Entries().empty());
    EXPECT_EQ(world_.cameraState->ActiveCameraIndex(), GetParam().active);
    // Compares two truth values: camera 1 is open exactly when the row had made it active, so the
    // refusal neither closed nor opened it.
    EXPECT_EQ(world_.Camera(1)->CameraState() == CameraStateType::Opened, GetParam().active == 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, SelectRemovedCameraTest,
                         ::testing::Values(RemovedCase{"AnotherCameraActive", 1},
                                           RemovedCase{"ItselfActive", 0}),
                         [](const auto& info) { return info.param.name; });

// There is one wait between two opens, so in each row `opens` is the number of delays plus one.
struct RetryCase {
    std::string name;
    std::vector<std::uint32_t> failures;  // the opens' errors in order, then success
    std::size_t opens;
    std::vector<std::chrono::milliseconds> delays;
    bool selected;
};

class SelectCameraRetryTest : public SelectCameraTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(SelectCameraRetryTest, RetriesTheOpenOnBusyPortInUseAndDisconnected) {
    world_.StoreCameras({kA0});
    for (const std::uint32_t error : GetParam().failures) {
        opens_.push_back(OpenFailure(error));
    }
    Select(R"({"index":0})");
    // No camera is active beforehand, so nothing is closed and the journal counts opens only.
    EXPECT_EQ(journal_->Entries().size(), GetParam().opens);
    EXPECT_EQ(delays_, GetParam().delays);
    const auto warnings = Logged(LogLevel::Warning);
    // Each wait logs one warning. The sizes must agree before the loop, which uses the same
    // position for both lists.
    ASSERT_EQ(warnings.size(), GetParam().delays.size());
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        // Retries are numbered from 1: the first warning contains "OpenCameraAsync retry 1 after
        // 200ms, error=0x".
        EXPECT_NE(warnings[i].find("OpenCameraAsync retry " + std::to_string(i + 1) + " after " +
                                   std::to_string(GetParam().delays[i].count()) + "ms, error=0x"),
                  std::string::npos)
            << warnings[i];
    }
    if (GetParam().selected) {
        EXPECT_EQ(world_.cameraState->ActiveCameraIndex(), 0);
        EXPECT_EQ(writer_.Error(), "");
    } else {
        EXPECT_EQ(world_.cameraState->ActiveCameraIndex(), -1);
        // The answer carries the last open's error. Taking the last scripted failure works because
        // the failing rows use up their whole queue, as with five failures and five opens.
        EXPECT_EQ(writer_.Error(),
                  "camera_select_failed: Failed to open camera session: EdsOpenSession Error: code " +
                      std::to_string(GetParam().failures.back()));
    }
}

// Four waits allow five opens in all; together they would be 3.7 seconds of real waiting.
const std::vector<std::chrono::milliseconds> kFourDelays = {200ms, 500ms, 1000ms, 2000ms};

// The first two rows mark the limit: a fifth open may still succeed, but a fifth failure ends the
// method without another wait. In the third row the error changes between attempts and the delays
// still move on from 200 to 500 ms, so the schedule does not start again.
INSTANTIATE_TEST_SUITE_P(
    Schedule, SelectCameraRetryTest,
    ::testing::Values(RetryCase{"BusyFourTimesThenOpen", {0x81, 0x81, 0x81, 0x81}, 5, kFourDelays, true},
                      RetryCase{"BusyFiveTimes", {0x81, 0x81, 0x81, 0x81, 0x81}, 5, kFourDelays, false},
                      RetryCase{"PortInUseThenDisconnectedThenOpen", {0xC0, 0xC1}, 3, {200ms, 500ms}, true},
                      RetryCase{"OtherErrorIsNotRetried", {0x80}, 1, {}, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(SelectCameraTest, ACancelledRetryDelayEndsTheMethodAndLeavesTheIndex) {
    ActiveAt(0);
    // One busy failure is enough to reach the first retry delay, where the hook below throws.
    opens_.push_back(OpenFailure(EDS_ERR_DEVICE_BUSY));
    onSleep_ = [] { throw Lumiq::Coord::OperationCanceledException(); };
    EXPECT_THROW(Select(R"({"index":2})"), Lumiq::Coord::OperationCanceledException);
    EXPECT_EQ(world_.cameraState->ActiveCameraIndex(), 0);
    EXPECT_TRUE(writer_.Lines().empty());
}

// Runs the two reading handlers over one world, with scans answered from the lists queued in
// `rescan_`.
class ListAndProbeTest : public ::testing::Test {
  protected:
    // Result() gives "" for an error answer, so comparing with the expected JSON also proves that
    // the method did not fail.
    std::string Run(IDiagnosticsHandler& handler) {
        writer_.Clear();
        handler.ExecuteAsync(Request(handler.MethodName()), writer_, CancellationToken::None());
        return writer_.Result();
    }
    // StoreCameras both builds and stores a list, so the previous one is put back. The new list
    // can then wait in the rescan fake until a scan delivers it.
    std::shared_ptr<Canon::State::CameraList> NewList(const std::vector<FakeCamera>& cameras) {
        const auto previous = world_.store->GetCameraList();
        auto list = world_.StoreCameras(cameras);
        world_.store->SetCameraList(previous);
        return list;
    }

    Diagnostics::FakeCameraWorld world_;
    std::shared_ptr<Lumiq::Testing::Journal> journal_ = std::make_shared<Lumiq::Testing::Journal>();
    std::shared_ptr<Canon::Testing::FakeRescanOperation> rescan_ =
        std::make_shared<Canon::Testing::FakeRescanOperation>(journal_);
    ListCamerasDiagnosticsHandler list_{{world_.store, rescan_, world_.cameraState}};
    ProbeCameraDiagnosticsHandler probe_{world_.cameraState};
    Diagnostics::CameraMethodsCapturingWriter writer_;
};

// Four runs make three scans: the first fails, the second finds an empty list, the third finds
// camera A, and the fourth needs none because a camera is known.
TEST_F(ListAndProbeTest, ListScansOnlyWhileNoCameraIsKnown) {
    EXPECT_EQ(Run(list_), R"({"activeCameraIndex":-1,"cameras":[]})") << "a failed scan is no error";
    rescan_->lists.push_back(NewList({}));
    EXPECT_EQ(Run(list_), R"({"activeCameraIndex":-1,"cameras":[]})");
    // Holding this pointer keeps the empty list alive after its replacement, so its invalidation
    // can be checked.
    const auto empty = world_.store->GetCameraList();
    ASSERT_NE(empty, nullptr);
    rescan_->lists.push_back(NewList({kA0}));
    EXPECT_EQ(Run(list_),
              R"({"activeCameraIndex":-1,"cameras":[{"index":0,"model":"SIM Camera A","port":"usb:1"}]})");
    EXPECT_TRUE(empty->Invalidated()) << "the replaced empty list was cleared";
    // This list is never fetched; had the fourth run scanned, its answer would show two cameras.
    rescan_->lists.push_back(NewList({kA0, kB1}));
    world_.cameraState->SetActiveCameraIndex(0);
    EXPECT_EQ(Run(list_),
              R"({"activeCameraIndex":0,"cameras":[{"index":0,"model":"SIM Camera A","port":"usb:1"}]})");
    EXPECT_EQ(journal_->Entries(), (std::vector<std::string>{"rescan", "rescan", "rescan"}));
}

// The camera counts as connected only when the active index leads to an open one. Without a list,
// without an active index or with a closed camera the answer is false, and the model and port
// members are left out.
TEST_F(ListAndProbeTest, ProbeTellsWhetherTheActiveCameraIsOpen) {
    EXPECT_EQ(Run(probe_), R"({"cameraConnected":false,"cameraCount":0,"activeCameraIndex":-1})");
    world_.StoreCameras({kA0, kB1});
    EXPECT_EQ(Run(probe_), R"({"cameraConnected":false,"cameraCount":2,"activeCameraIndex":-1})");
    world_.cameraState->SetActiveCameraIndex(1);
    world_.Camera(1)->SetCameraState(CameraStateType::Closed);
    EXPECT_EQ(Run(probe_), R"({"cameraConnected":false,"cameraCount":2,"activeCameraIndex":1})");
    world_.Camera(1)->SetCameraState(CameraStateType::Opened);
    EXPECT_EQ(
        Run(probe_),
        R"({"cameraConnected":true,"cameraCount":2,"activeCameraIndex":1,"model":"SIM Camera B","port":"usb:2"})");
    EXPECT_EQ(probe_.ParameterSchema(), std::nullopt);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Features::Camera
