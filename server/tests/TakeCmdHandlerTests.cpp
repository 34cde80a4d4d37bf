// The take command's steps over fakes of the shutter, the movie and session operations and the download
// monitor, on a real camera item behind the real validation chain.

#include "server/Command/TakeCmdHandler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "camera/testing/FakeDownloadMonitor.hpp"
#include "camera/testing/FakeMovieOperation.hpp"
#include "camera/testing/FakeSessionOperation.hpp"
#include "camera/testing/FakeShutterOperation.hpp"
#include "edsdk/EDSDK.h"
#include "protocol/common/Camera.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "server/Command/CommandHandlerServices.hpp"
#include "server/Infrastructure/Command/Validation/HandlerValidation.hpp"

namespace Lumiqhost::Command {
namespace {

using Canon::CanonOperationResult;
using Canon::Operations::Results::MovieOffStep;
using Canon::Operations::Results::MovieOffStepResult;
using Canon::State::CameraListItem;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Testing::Journal;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Abstraction::Enum::ImageTypeType;
using LumiqServerApi::Abstraction::Enum::NextImageStateType;
using LumiqServerApi::Request::TakeCmdRequest;
using LumiqServerApi::Response::TakeCmdResponse;
using namespace std::chrono_literals;

// Puts a real camera item, already Opened, into a store marked as initialized, so that the real
// validation chain lets a take through, while fakes stand in for the shutter, movie, session and
// download work. The three operation fakes share one journal, so a test can check the order of
// calls across them. A test first sets the fakes' results and hooks, then sends a request from
// Take to a handler from MakeHandler, and finally compares the response, the camera's next-image
// settings, the journal, the monitor's counters and the log.
class TakeCmdHandlerTest : public testing::Test {
  protected:
    TakeCmdHandlerTest() {
        // Only the two clean-up calls are expected; they journal "save-to <value>" and "capacity".
        session_->setSaveTo = [this](const auto&, EDSDKLib::EdsSaveTo value, const CancellationToken&) {
            journal_->Add("save-to " + std::to_string(static_cast<std::uint32_t>(value)));
            // The member is read when the call arrives, so a test may replace saveToResult_ after
            // construction and still decide this answer. The capacity call below works the same
            // way.
            return saveToResult_;
        };
        session_->setCapacity = [this](const auto&, const CancellationToken&) {
            journal_->Add("capacity");
            return capacityResult_;
        };
        list_ = std::make_shared<Canon::State::CameraList>(Canon::Testing::FakeRef(0x100), model_.services);
        camera_ = list_->AddCamera(Canon::Testing::FakeRef(0x200));
        // Without this state the validator would answer in place of the handler's steps, as the
        // closed-camera test shows.
        camera_->SetCameraState(CameraListItem::CameraStateType::Opened);
        // validation_ was built from this store before the constructor body ran, so it sees the
        // list and the initialized flag through the shared pointer.
        store_->SetCameraList(list_);
        store_->SetSdkInitialized(true);
        // Left over from an earlier take: the new one must replace all of it.
        camera_->UpdateNextImage([](CameraListItem::NextImageSettings& settings) {
            settings.NextImageState = NextImageStateType::Empty;
            settings.NextImageFile = "old";
            settings.NextImagePath = "/old";
            settings.ExpectedFileCount = 9;
            settings.FileCount = 5;
            settings.NextImageCnt = 3;
        });
    }

    // The default of one hour means that a test which does not pass its own timeout cannot end
    // through the deadline by accident. Each call builds a new handler that shares the fixture's
    // fakes, so a test can run several takes against the same camera.
    std::unique_ptr<TakeCmdHandler> MakeHandler(std::chrono::nanoseconds timeout = 1h) {
        return std::make_unique<TakeCmdHandler>(validation_.ValidOpened, shutter_, movie_, session_, monitor_,
                                                model_.log.Logger(TakeCmdHandler::kSourceContext), timeout);
    }

    // The client name and the number 17 are the ids that ExpectAnswer looks for, so change them
    // together. The service id is read from the fixture's list so that the request addresses that
    // list. Passing nullopt for an argument sends the member as absent, which is not the same as
    // leaving the argument out.
    TakeCmdRequest Take(std::optional<ImageTypeType> type, std::optional<std::string> path = "/shots/a",
                        std::optional<std::string> file = "pic",
                        std::optional<std::int32_t> expected = 2) const {
        return TakeCmdRequest(TakeCmdRequest::Fields{
            std::make_shared<LumiqServerApi::Common::Camera>(
                LumiqServerApi::Common::Camera::Fields{0, false, list_->ServiceId()}),
            std::move(path), std::move(file), type, expected, "client", 17, std::nullopt});
    }

    // Compares the whole field tuple at once, so an unexpected value in a field that the test did
    // not think of fails too. The ASSERT protects the line after it from a null response, but it
    // only leaves this helper: the calling test goes on.
    static void ExpectAnswer(const std::shared_ptr<const TakeCmdResponse>& response, CmdResultType result,
                             const std::string& message) {
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->AllFields(),
                  (TakeCmdResponse::Fields{"client", 17, result, message, std::string()}));
    }

    // Path and expected count are fixed to the defaults of Take, so this fits only takes that keep
    // those two. The zeros show that the earlier take's counters, 5 and 3, were reset and not
    // carried over.
    void ExpectSettingsOfTheTake(NextImageStateType state, const std::string& file = "pic") const {
        const CameraListItem::NextImageSettings now = camera_->NextImage();
        EXPECT_EQ(now.NextImageState, state);
        EXPECT_EQ(now.NextImageFile, file);
        EXPECT_EQ(now.NextImagePath, "/shots/a");
        EXPECT_EQ(now.ExpectedFileCount, 2);
        EXPECT_EQ(now.FileCount, 0);
        EXPECT_EQ(now.NextImageCnt, 0);
    }

    // Needs the exact level and the full text. Tests often compare its result with a bool, which
    // also checks that a message is absent where it does not belong.
    bool Logged(Lumiq::Log::LogLevel level, const std::string& message) const {
        for (const auto& line : model_.log.Lines()) {
            if (line.level == level && line.message == message) {
                return true;
            }
        }
        return false;
    }
    // For messages whose end varies from row to row, such as the timeout warning with its
    // duration.
    bool LoggedContaining(Lumiq::Log::LogLevel level, const std::string& part) const {
        for (const auto& line : model_.log.Lines()) {
            if (line.level == level && line.message.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Must stay ahead of store_, whose initializer takes the log factory from it: members are
    // initialized in the order of their declaration.
    Canon::Testing::FakeCameraModel model_;
    std::shared_ptr<Canon::State::CanonStateStore> store_ = std::make_shared<Canon::State::CanonStateStore>(
        model_.log.Factory(), std::make_shared<Canon::EdsdkRunState>());
    // Built from store_, so it has to be declared after it.
    Infrastructure::Command::Validation::HandlerValidation validation_ =
        Infrastructure::Command::Validation::HandlerValidation::AddHandlerValidation(store_);
    std::shared_ptr<Canon::State::CameraList> list_;
    std::shared_ptr<CameraListItem> camera_;
    // Declared before the three operation fakes, which receive it in their initializers. One
    // journal for all of them is what makes the order of their calls comparable.
    std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
    std::shared_ptr<Canon::Testing::FakeShutterOperation> shutter_ =
        std::make_shared<Canon::Testing::FakeShutterOperation>(journal_);
    std::shared_ptr<Canon::Testing::FakeMovieOperation> movie_ =
        std::make_shared<Canon::Testing::FakeMovieOperation>(journal_);
    std::shared_ptr<Canon::Testing::FakeSessionOperation> session_ =
        std::make_shared<Canon::Testing::FakeSessionOperation>(journal_);
    // Both clean-up calls succeed unless a test changes these two results.
    CanonOperationResult<> saveToResult_{true, "save-to OK", 0};
    CanonOperationResult<> capacityResult_{true, "capacity OK", 0};
    std::shared_ptr<Canon::Testing::FakeDownloadMonitor> monitor_ =
        std::make_shared<Canon::Testing::FakeDownloadMonitor>();
};

using Strings = std::vector<std::string>;
// A type that the handler has no step for: the last row of the table below expects an Error answer
// and no call to a fake.
const auto kUnknownType = static_cast<ImageTypeType>(7);

// ---- the step of each ImageType ----

struct StepCase {
    // Becomes part of the GoogleTest name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::optional<ImageTypeType> type;
    // When false, both the press and the movie start are set to fail; the row's type decides which
    // of the two results is used.
    bool operationSucceeds;
    CmdResultType result;
    const char* message;
    NextImageStateType state;  // after the take; the camera starts in Empty
    const char* file;          // NextImageFile after the take
    // The complete journal in order, so an empty list means that no operation was called. Where an
    // entry names a state, it also ties the call to the state it was made in.
    Strings calls;
};

// An absent type must behave exactly like Picture. The two failing rows keep the state that the
// take set, since their settings are not rolled back. The unknown type loses only its file name:
// path and counters are still those of the new take, because ExpectSettingsOfTheTake checks them
// for each row.
const StepCase kSteps[] = {
    {"NoTypeIsAPicture",
     std::nullopt,
     true,
     CmdResultType::Ok,
     "press OK",
     NextImageStateType::WaitForDownload,
     "pic",
     {"press in state 3"}},
    {"Picture",
     ImageTypeType::Picture,
     true,
     CmdResultType::Ok,
     "press OK",
     NextImageStateType::WaitForDownload,
     "pic",
     {"press in state 3"}},
    {"PictureShotButNotReleasedKeepsItsSettings",
     ImageTypeType::Picture,
     false,
     CmdResultType::Error,
     "press OK release Error: EDS_ERR_DEVICE_BUSY",
     NextImageStateType::WaitForDownload,
     "pic",
     {"press in state 3"}},
    {"FastShotMakesNoCall",
     ImageTypeType::FastShot,
     true,
     CmdResultType::Ok,
     "FastShot is set. No PressShutter() OK",
     NextImageStateType::FastShot,
     "pic",
     {}},
    {"MovieOn",
     ImageTypeType::MovieOn,
     true,
     CmdResultType::Ok,
     "movie on OK",
     NextImageStateType::Movie,
     "pic",
     {"movie-on in state 2"}},
    {"MovieOnFailedStaysMovie",
     ImageTypeType::MovieOn,
     false,
     CmdResultType::Error,
     "movie on Error",
     NextImageStateType::Movie,
     "pic",
     {"movie-on in state 2"}},
    {"MovieOffLeavesTheState",
     ImageTypeType::MovieOff,
     true,
     CmdResultType::Ok,
     "movie off OK",
     NextImageStateType::Empty,
     "pic",
     {"movie-off"}},
    {"UnknownTypeIsTheEmptyState",
     kUnknownType,
     true,
     CmdResultType::Error,
     "PictureTypeEnum::Empty ERROR",
     NextImageStateType::Empty,
     "",
     {}},
};

class TakeStepTest : public TakeCmdHandlerTest, public testing::WithParamInterface<StepCase> {};

// Runs one take per row and checks the settings it leaves as well as the answer, so a step that
// answers correctly but leaves a wrong state still fails.
TEST_P(TakeStepTest, WritesTheSettingsThenRunsTheStepOfItsType) {
    const StepCase& row = GetParam();
    if (!row.operationSucceeds) {
        // The last argument is true here and false in the refused cases further down. With true
        // the shot was taken although the release failed, so the handler must keep the new
        // settings for the file that is still to come.
        shutter_->result = CanonOperationResult<bool>(false, "press OK release Error: EDS_ERR_DEVICE_BUSY",
                                                      EDS_ERR_DEVICE_BUSY, true);
        movie_->onResult = CanonOperationResult<>(false, "movie on Error", EDS_ERR_INTERNAL_ERROR);
    }
    auto response = MakeHandler()->HandleAsync(Take(row.type), CancellationToken::None());
    ExpectAnswer(response, row.result, row.message);
    ExpectSettingsOfTheTake(row.state, row.file);
    EXPECT_EQ(journal_->Entries(), row.calls);
    // This covers the successful MovieOff as well: a stop without an error must leave no waiter
    // behind and schedule no clean-up.
    EXPECT_EQ(monitor_->LiveWaiters(), 0u);
    EXPECT_EQ(monitor_->Scheduled(), 0);
    // Expected in each row, also for the unknown type, whose stored file name ends up empty. The
    // line says 'pic' even there, so it has to be written before the step runs.
    EXPECT_TRUE(
        Logged(Lumiq::Log::LogLevel::Debug,
               "Camera info for TakeCmd: NextImageFile='pic', NextImagePath='/shots/a', NextImageCnt=0, "
               "FileCount=0, ExpectedFileCount=2"));
}

INSTANTIATE_TEST_SUITE_P(Steps, TakeStepTest, testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a press the camera refused ----

using Settings = CameraListItem::NextImageSettings;

struct RefusedCase {
    const char* name;
    // May be null, which means that nothing touches the settings during the press.
    std::function<void(Settings&)> meanwhile;  // what changes the settings while the press runs
    // The full settings expected at the end, whether they were put back or left alone.
    Settings after;
    // Tells whether the log must report that the earlier settings are back.
    bool restored;
};

// The settings the fixture leaves from an earlier take, and those the refused take writes.
Settings Earlier(std::string unhandled = "") {
    // The fields are given by position: state, file, path, unhandled folder, expected count, file
    // count, next-image count. The values 9, 5 and 3 repeat those set in the fixture's constructor
    // and must follow them.
    return Settings{NextImageStateType::Empty, "old", "/old", std::move(unhandled), 9, 5, 3};
}

// During the press the settings are those of the new take: WaitForDownload, "pic", "/shots/a", 2
// expected, counters 0. They are put back only if nobody else has used or replaced them. A changed
// unhandled folder does not count as such a change: it survives while the rest returns to the
// earlier take. A file that was counted (1 of 2) or another file name blocks the restore, because
// putting "old" back would overwrite newer data.
const RefusedCase kRefused[] = {
    {"NothingChangedThemTheEarlierTakesComeBack", nullptr, Earlier(), true},
    {"TheUnhandledFolderSetMeanwhileStays", [](Settings& s) { s.UnhandledDirPath = "/unhandled"; },
     Earlier("/unhandled"), true},
    {"AFileUsedThemTheyStay",
     [](Settings& s) {
         s.NextImageState = NextImageStateType::Empty;
         s.FileCount = 1;
     },
     Settings{NextImageStateType::Empty, "pic", "/shots/a", "", 2, 1, 0}, false},
    {"AnotherTakeReplacedThemTheyStay", [](Settings& s) { s.NextImageFile = "next"; },
     Settings{NextImageStateType::WaitForDownload, "next", "/shots/a", "", 2, 0, 0}, false},
};

class TakeRefusedTest : public TakeCmdHandlerTest, public testing::WithParamInterface<RefusedCase> {};

// Checks the rollback after a press that took no picture. No file will arrive for this take, so
// its settings must not stay in place of the earlier ones unless something has used them in the
// meantime.
TEST_P(TakeRefusedTest, PutsBackTheSettingsItReplacedUnlessTheyChanged) {
    const RefusedCase& row = GetParam();
    shutter_->result =
        CanonOperationResult<bool>(false, "press Error: EDS_ERR_DEVICE_BUSY", EDS_ERR_DEVICE_BUSY, false);
    // Runs within the press, between the moment the take writes its settings and the moment the
    // handler decides about restoring them. That is the gap in which another change can slip in.
    shutter_->onPress = [&] {
        // An empty std::function throws when called, so the row without a change must not reach
        // the update.
        if (row.meanwhile) {
            camera_->UpdateNextImage(row.meanwhile);
        }
    };
    ExpectAnswer(MakeHandler()->HandleAsync(Take(ImageTypeType::Picture), CancellationToken::None()),
                 CmdResultType::Error, "press Error: EDS_ERR_DEVICE_BUSY");
    const Settings now = camera_->NextImage();
    EXPECT_EQ(now.NextImageState, row.after.NextImageState);
    EXPECT_EQ(now.NextImageFile, row.after.NextImageFile);
    EXPECT_EQ(now.NextImagePath, row.after.NextImagePath);
    EXPECT_EQ(now.UnhandledDirPath, row.after.UnhandledDirPath);
    EXPECT_EQ(now.ExpectedFileCount, row.after.ExpectedFileCount);
    EXPECT_EQ(now.FileCount, row.after.FileCount);
    EXPECT_EQ(now.NextImageCnt, row.after.NextImageCnt);
    // Exactly one entry, so a refused press is not tried again.
    EXPECT_EQ(journal_->Entries(), Strings{"press in state 3"});
    // Comparing with the row's flag also proves that the message is missing when the settings were
    // left alone.
    EXPECT_EQ(Logged(Lumiq::Log::LogLevel::Information,
                     "The press was refused for camera CameraId: 0 ServiceId: " +
                         std::to_string(list_->ServiceId()) +
                         ": the next-image settings it replaced are back (NextImageFile='old')"),
              row.restored);
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeRefusedTest, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// FastShot suits this test because it calls no operation: only the storing of the request's
// members is left to look at.
TEST_F(TakeCmdHandlerTest, AbsentMembersAreStoredEmptyAndANegativeCountAsGiven) {
    auto response = MakeHandler()->HandleAsync(Take(ImageTypeType::FastShot, std::nullopt, std::nullopt, -3),
                                               CancellationToken::None());
    ExpectAnswer(response, CmdResultType::Ok, "FastShot is set. No PressShutter() OK");
    CameraListItem::NextImageSettings now = camera_->NextImage();
    EXPECT_EQ(now.NextImageFile, "");
    EXPECT_EQ(now.NextImagePath, "");
    EXPECT_EQ(now.ExpectedFileCount, -3);

    // The first take left -3 in the camera, so an absent count has to be written as 0. Skipping
    // the write would leave -3 and fail here.
    MakeHandler()->HandleAsync(Take(ImageTypeType::FastShot, "/p", "f", std::nullopt),
                               CancellationToken::None());
    EXPECT_EQ(camera_->NextImage().ExpectedFileCount, 0);
}

// Validation has to come before the first write to the settings; a take that was rejected later
// would already have replaced "old" with "pic" and the count 5 with 0.
TEST_F(TakeCmdHandlerTest, AClosedCameraGetsTheValidatorsTextAndNothingChanges) {
    camera_->SetCameraState(CameraListItem::CameraStateType::Closed);
    auto response = MakeHandler()->HandleAsync(Take(ImageTypeType::Picture), CancellationToken::None());
    ExpectAnswer(response, CmdResultType::Error, "Camera is not opened. Current state: Closed.");
    EXPECT_EQ(camera_->NextImage().NextImageFile, "old");
    EXPECT_EQ(camera_->NextImage().FileCount, 5);
    EXPECT_TRUE(journal_->Entries().empty());
}

// ---- a cancelled token at each step ----

class TakeCancelledTest : public TakeCmdHandlerTest,
                          public testing::WithParamInterface<std::optional<ImageTypeType>> {};

// The token is cancelled before the handler starts. The settings are written all the same and
// stay, and the cancellation surfaces only at the step, without a call to an operation.
TEST_P(TakeCancelledTest, EndsWithTheCancellationAndKeepsTheNewSettings) {
    CancellationTokenSource source;
    source.Cancel();
    auto handler = MakeHandler();
    // The exception comes straight out of the call, so there is no response to compare.
    EXPECT_THROW(handler->HandleAsync(Take(GetParam()), source.Token()), OperationCanceledException);
    // File, path and counters of the take stay; the step did not get to its state.
    ExpectSettingsOfTheTake(NextImageStateType::Empty);
    // The settings check above also covers the unknown type: its file is still "pic", while
    // without cancellation it would have been cleared. The token is therefore looked at before
    // that branch does its work.
    EXPECT_TRUE(journal_->Entries().empty());
    // For MovieOff this means that the token is checked before a waiter is registered with the
    // monitor.
    EXPECT_EQ(monitor_->Prepared(), 0);
    EXPECT_EQ(monitor_->LiveWaiters(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EachStep, TakeCancelledTest,
                         testing::Values(std::nullopt, ImageTypeType::Picture, ImageTypeType::FastShot,
                                         ImageTypeType::MovieOn, ImageTypeType::MovieOff, kUnknownType),
                         [](const auto& info) {
                             // The optional may be empty, so it must be tested before it is read.
                             // The unknown type, for instance, is listed as Type7.
                             return info.param ? "Type" + std::to_string(static_cast<int>(*info.param))
                                               : std::string("NoType");
                         });

// ---- NUL characters in the client's names ----

struct NulCase {
    const char* name;
    std::optional<std::string> path;
    std::optional<std::string> file;
    const char* message;
};

// The explicit lengths matter: without them std::string would stop at the first NUL, and "a\0b"
// would become plain "a". With length 2, "x\0" keeps its trailing NUL as a real character. When
// both names are bad, only the path is reported.
const NulCase kNuls[] = {
    {"InPath", std::string("a\0b", 3), "pic", "Path must not contain a NUL character."},
    {"InFile", "/shots/a", std::string("x\0y", 3), "File must not contain a NUL character."},
    {"TrailingInFile", "/shots/a", std::string("x\0", 2), "File must not contain a NUL character."},
    {"InBothPathFirst", std::string("\0", 1), std::string("\0", 1), "Path must not contain a NUL character."},
};

class TakeNulTest : public TakeCmdHandlerTest, public testing::WithParamInterface<NulCase> {};

// Both names are checked before the settings are written, so the fixture's earlier values must
// survive both requests in full.
TEST_P(TakeNulTest, IsRefusedBeforeAnySettingChanges) {
    const NulCase& row = GetParam();
    // One type that presses the shutter and one that stops a movie, to show that the refusal does
    // not depend on the step that would follow.
    for (ImageTypeType type : {ImageTypeType::Picture, ImageTypeType::MovieOff}) {
        auto response = MakeHandler()->HandleAsync(Take(type, row.path, row.file), CancellationToken::None());
        ExpectAnswer(response, CmdResultType::Error, row.message);
    }
    const CameraListItem::NextImageSettings now = camera_->NextImage();
    EXPECT_EQ(now.NextImageFile, "old");
    EXPECT_EQ(now.NextImagePath, "/old");
    EXPECT_EQ(now.ExpectedFileCount, 9);
    EXPECT_EQ(now.FileCount, 5);
    EXPECT_EQ(now.NextImageCnt, 3);
    EXPECT_TRUE(journal_->Entries().empty());
    // The MovieOff request was turned away before it registered a waiter for the download.
    EXPECT_EQ(monitor_->Prepared(), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, TakeNulTest, testing::ValuesIn(kNuls),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the movie stop that fails ----

enum class Download { StartsDuringStop, StartsDuringWait, NeverStarts, CancelledDuringWait };

struct MovieOffCase {
    const char* name;
    // How far the stop got before it failed. None means that the recording itself did not stop, so
    // no download can be expected; with a later step it did stop, and waiting makes sense.
    MovieOffStep lastSuccessfulStep;
    Download download;
    std::chrono::nanoseconds timeout;
    bool cancelled;  // the command ends with the cancellation
    // Result and message are not compared in a row that ends with the cancellation.
    CmdResultType result;
    const char* message;
    bool cleanupScheduled;
};

// The text of the failed stop. It reaches the client unchanged when no download starts, and is
// replaced by the "Download in progress." message when one does.
const char* const kStopTrace = "EdsSetPropertyData(kEdsPropID_Record, 0) OK ... Error: EDS_ERR_DEVICE_BUSY";

// A stop that fails after the recording has ended still counts as Ok once the download starts.
// With StopRecording as the last good step and a download that begins during the wait, for
// example, the client gets Ok and a clean-up is scheduled. The rows with one hour can finish in
// time only through the download, the cancellation or an immediate answer, so a wrong wait shows
// up as a hang that the test catches.
const MovieOffCase kMovieOffs[] = {
    // The recording did not stop: answered at once, even with a download about to start and no deadline.
    {"FirstStepFailsNoWait", MovieOffStep::None, Download::StartsDuringWait, 1h, false, CmdResultType::Error,
     kStopTrace, false},
    {"StartedBeforeTheStopReturns", MovieOffStep::DisableMovieMode, Download::StartsDuringStop, 1h, false,
     CmdResultType::Ok, "Movie recording stopped. Download in progress.", true},
    {"StartedDuringTheWait", MovieOffStep::StopRecording, Download::StartsDuringWait, 1h, false,
     CmdResultType::Ok, "Movie recording stopped. Download in progress.", true},
    {"NotStartedInTime", MovieOffStep::SetSaveTo, Download::NeverStarts, 30ms, false, CmdResultType::Error,
     kStopTrace, false},
    // The deadline has passed (no time at all) and the download has started by the time the wait looks.
    {"StartedAsTheDeadlineFired", MovieOffStep::SetSaveTo, Download::StartsDuringStop, 0ns, false,
     CmdResultType::Ok, "Movie recording stopped. Download in progress.", true},
    {"CancelledDuringTheWait", MovieOffStep::GetMovieMode, Download::CancelledDuringWait, 1h, true,
     CmdResultType::Error, "", false},
};

class TakeMovieOffTest : public TakeCmdHandlerTest, public testing::WithParamInterface<MovieOffCase> {};

// The handler blocks while it waits, so it runs on a second thread and the test plays the camera's
// part from this one.
TEST_P(TakeMovieOffTest, WaitsForTheDownloadOnlyAfterTheRecordingStopped) {
    const MovieOffCase& row = GetParam();
    movie_->offResult = MovieOffStepResult(CanonOperationResult<>(false, kStopTrace, EDS_ERR_DEVICE_BUSY),
                                           row.lastSuccessfulStep);
    // Written from the hook while the handler runs and read only once the future is ready, so it
    // needs no lock.
    std::size_t waitersDuringStop = 0;
    movie_->duringOff = [&] {
        waitersDuringStop = monitor_->LiveWaiters();
        if (row.download == Download::StartsDuringStop) {
            monitor_->StartDownload();
        }
    };
    CancellationTokenSource source;
    auto handler = MakeHandler(row.timeout);
    // The async policy is needed: a deferred task would not start before get(), and no waiter
    // would ever block. The lambda refers to handler and source; running is declared after them,
    // so it is destroyed first, and its destructor waits for the thread.
    auto running = std::async(std::launch::async, [&] {
        return handler->HandleAsync(Take(ImageTypeType::MovieOff), source.Token());
    });
    // The None row is left out because its handler must answer without waiting, so there is no
    // blocked waiter to look for.
    if (row.download == Download::StartsDuringWait && row.lastSuccessfulStep != MovieOffStep::None) {
        // Starting the download only once the handler is really blocked makes sure that the row
        // tests the wait and not the check before it.
        ASSERT_TRUE(monitor_->AwaitBlockedWaiter());
        monitor_->StartDownload();
    }
    if (row.download == Download::CancelledDuringWait) {
        ASSERT_TRUE(monitor_->AwaitBlockedWaiter());
        source.Cancel();
    }
    // The limit is far below the one-hour timeout of most rows, so a handler that waits wrongly
    // fails the test soon.
    if (running.wait_for(10s) != std::future_status::ready) {
        source.Cancel();  // a step that waits when it should not: unblock it, then fail
        running.wait();
        FAIL() << "the movie stop did not return";
    }
    if (row.cancelled) {
        // get() rethrows on this thread what the handler threw on the other one.
        EXPECT_THROW(running.get(), OperationCanceledException);
    } else {
        ExpectAnswer(running.get(), row.result, row.message);
    }
    // A download may begin while the stop is still running. A waiter registered only afterwards
    // could miss it, which is what the StartedBeforeTheStopReturns row relies on.
    EXPECT_EQ(waitersDuringStop, 1u);  // registered before the recording is stopped
    EXPECT_TRUE(monitor_->AllForAnyName());
    EXPECT_EQ(monitor_->LiveWaiters(), 0u);
    // Only a download that started leads to a clean-up; a timeout, a cancellation or a recording
    // that never stopped leaves nothing scheduled.
    EXPECT_EQ(monitor_->Scheduled(), row.cleanupScheduled ? 1 : 0);
    EXPECT_EQ(journal_->Entries(), Strings{"movie-off"});
    const std::string step = Canon::Operations::Results::Name(row.lastSuccessfulStep);
    EXPECT_EQ(Logged(Lumiq::Log::LogLevel::Information,
                     "MovieOff returned error at step " + step +
                         " but download started for camera CameraId: 0 " + "ServiceId: " +
                         std::to_string(list_->ServiceId()) + ". Scheduling post-download cleanup."),
              row.cleanupScheduled);
    // Only the beginning is compared because the duration follows the row's timeout. The None row
    // fails too but never waited, so it must not log this warning.
    EXPECT_EQ(LoggedContaining(Lumiq::Log::LogLevel::Warning,
                               "MovieOff failed at step " + step + " and no download started within "),
              row.download == Download::NeverStarts);
}

INSTANTIATE_TEST_SUITE_P(Failures, TakeMovieOffTest, testing::ValuesIn(kMovieOffs),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the full text of the warning, including how two seconds are written. No download starts, so
// the call blocks until the two seconds are over.
TEST_F(TakeCmdHandlerTest, MovieOffTimeoutWarningNamesTheSecondsAndTheCamera) {
    movie_->offResult = MovieOffStepResult(CanonOperationResult<>(false, kStopTrace, EDS_ERR_DEVICE_BUSY),
                                           MovieOffStep::SetSaveTo);
    MakeHandler(2s)->HandleAsync(Take(ImageTypeType::MovieOff), CancellationToken::None());
    EXPECT_TRUE(
        Logged(Lumiq::Log::LogLevel::Warning,
               "MovieOff failed at step SetSaveTo and no download started within 2s for camera CameraId: 0 "
               "ServiceId: " +
                   std::to_string(list_->ServiceId())));
}

// ---- the clean-up after the movie's download ----

struct CleanupCase {
    const char* name;
    MovieOffStep lastSuccessfulStep;
    // Makes both session calls fail, not just one of them.
    bool sessionFails;
    // The entries expected after "movie-off"; the number behind "save-to" is the value that the
    // handler passed on.
    Strings calls;
};

// The clean-up repeats only what the stop did not reach. If SetSaveTo was the last good step, only
// the capacity is left to set; after an earlier step both calls are due. The last row shows that a
// failing first call does not keep the second from running.
const CleanupCase kCleanups[] = {
    {"AfterStopRecording", MovieOffStep::StopRecording, false, {"save-to 2", "capacity"}},
    {"AfterGetMovieMode", MovieOffStep::GetMovieMode, false, {"save-to 2", "capacity"}},
    {"AfterDisableMovieMode", MovieOffStep::DisableMovieMode, false, {"save-to 2", "capacity"}},
    {"AfterSetSaveTo", MovieOffStep::SetSaveTo, false, {"capacity"}},
    {"BothFailBothRun", MovieOffStep::DisableMovieMode, true, {"save-to 2", "capacity"}},
};

class TakeCleanupTest : public TakeCmdHandlerTest, public testing::WithParamInterface<CleanupCase> {};

// Works in two phases: the take answers Ok and only schedules the repair, then the test lets go of
// its objects and runs the repair. The scheduled action must therefore own what it uses and not
// reach back into the handler.
TEST_P(TakeCleanupTest, RunsAfterTheHandlerIsGoneAndRepairsWhatTheStopMissed) {
    const CleanupCase& row = GetParam();
    movie_->offResult = MovieOffStepResult(CanonOperationResult<>(false, kStopTrace, EDS_ERR_DEVICE_BUSY),
                                           row.lastSuccessfulStep);
    // The download has already started when the stop returns, so the handler need not block and
    // the test gets by without a second thread.
    movie_->duringOff = [this] { monitor_->StartDownload(); };
    if (row.sessionFails) {
        saveToResult_ =
            CanonOperationResult<>(false, "save-to Error: EDS_ERR_DEVICE_BUSY", EDS_ERR_DEVICE_BUSY);
        capacityResult_ =
            CanonOperationResult<>(false, "capacity Error: EDS_ERR_DEVICE_BUSY", EDS_ERR_DEVICE_BUSY);
    }
    auto handler = MakeHandler();
    ExpectAnswer(handler->HandleAsync(Take(ImageTypeType::MovieOff), CancellationToken::None()),
                 CmdResultType::Ok, "Movie recording stopped. Download in progress.");
    EXPECT_EQ(journal_->Entries(), Strings{"movie-off"});  // nothing repaired before the download

    // The handler and every other holder of the session and the movie operation are gone.
    handler.reset();
    // A weak pointer watches the session without keeping it alive, so the checks below can tell
    // who still holds it.
    std::weak_ptr<Canon::Testing::FakeSessionOperation> session = session_;
    session_.reset();
    movie_.reset();
    shutter_.reset();
    ASSERT_FALSE(session.expired());  // held by the scheduled action
    // Started by hand, at a point where the handler no longer exists. The journal and the results
    // still belong to the fixture, so the session's hooks stay valid.
    monitor_->ExecutePostDownloadCleanupAsync(*camera_, CancellationToken::None());

    // After SetSaveTo, for example, the full journal is "movie-off", "capacity".
    Strings expected{"movie-off"};
    expected.insert(expected.end(), row.calls.begin(), row.calls.end());
    EXPECT_EQ(journal_->Entries(), expected);
    EXPECT_TRUE(session.expired());  // the action was run once and let go of it
    const std::string id = "CameraId: 0 ServiceId: " + std::to_string(list_->ServiceId());
    // Relies on the enumerators being ordered like the steps of the stop: those before SetSaveTo
    // still need the save-to call. Reordering the enum would change what this expects.
    const bool saveToRan = row.lastSuccessfulStep < MovieOffStep::SetSaveTo;
    EXPECT_EQ(Logged(Lumiq::Log::LogLevel::Warning,
                     "Post-download SetSaveTo cleanup failed for camera " + id +
                         ": Error=EDS_ERR_DEVICE_BUSY, Message=save-to Error: EDS_ERR_DEVICE_BUSY"),
              row.sessionFails && saveToRan);
    // The capacity call runs in each row, so this warning depends on the failure alone. The client
    // has already had its Ok, which leaves the log as the place where the failure shows.
    EXPECT_EQ(Logged(Lumiq::Log::LogLevel::Warning,
                     "Post-download SetUnlimitedHostCapacity cleanup failed for camera " + id +
                         ": Error=EDS_ERR_DEVICE_BUSY, Message=capacity Error: EDS_ERR_DEVICE_BUSY"),
              row.sessionFails);
}

INSTANTIATE_TEST_SUITE_P(Steps, TakeCleanupTest, testing::ValuesIn(kCleanups),
                         [](const auto& info) { return std::string(info.param.name); });

// Logging and validation are filled in, so that the camera layer is what Create finds missing when
// it throws.
TEST_F(TakeCmdHandlerTest, CreateWithoutTheCameraLayerThrows) {
    CommandHandlerServices services;
    services.Loggers = std::make_shared<const Lumiq::Log::LoggerFactory>(model_.log.Factory().Pipeline());
    services.Validation = validation_;
    EXPECT_THROW(TakeCmdHandler::Create(services), std::logic_error);
}

}  // namespace
}  // namespace Lumiqhost::Command
