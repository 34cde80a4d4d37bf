/*
 * Sends requests through the assembled command pipeline and checks answers that come from state,
 * validation or the file system, with no camera operation behind them. The fixture prepares a
 * store with two cameras, a temporary directory and the pipeline. Each table row then builds its
 * request from that fixture while the test runs, and gives the expected result and message.
 * Separate tests cover effects a row does not describe, such as a stored path or a changed flag.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/host/ApplicationLifetime.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "protocol/abstraction/PropertyIdType.hpp"
#include "protocol/common/Camera.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/request/LvPictureRequest.hpp"
#include "protocol/request/NotificationsCmdRequest.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/request/PowerZoomIsEnabledRequest.hpp"
#include "protocol/request/PowerZoomPositionRequest.hpp"
#include "protocol/request/PropertyDescRequest.hpp"
#include "protocol/request/SetupUnhandledDirPathRequest.hpp"
#include "protocol/request/StartCmdRequest.hpp"
#include "protocol/request/VolumeFormatRequest.hpp"
#include "protocol/response/NotificationsCmdResponse.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "server/Infrastructure/Command/DependencyInjection/CommandInfrastructureExtensions.hpp"
#include "testing/TempDirectory.hpp"

namespace Lumiqhost::Command {
namespace {

namespace fs = std::filesystem;
using Infrastructure::Command::DependencyInjection::CommandInfrastructure;
using Infrastructure::Command::DependencyInjection::CommandInfrastructureExtensions;
using Lumiq::Coord::CancellationToken;
using LumiqServerApi::Abstraction::IMessage;
using LumiqServerApi::Abstraction::Enum::CameraStateType;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using namespace LumiqServerApi::Request;

// The pipeline as the host assembles it, over a real state store and camera list (camera 0 opened,
// camera 1 detected but invalidated) and no camera operations: every case below must answer without
// one (a handler that reached an operation would crash on the empty member).
class CommandHandlersTest : public testing::Test {
  public:
    CommandHandlersTest() {
        model_.clock = [] { return std::int64_t{1'700'000'000'000}; };
        list_ = std::make_shared<Canon::State::CameraList>(Canon::Testing::FakeRef(0x100), model_.services);
        list_->AddCamera(Canon::Testing::FakeRef(0x200))->SetCameraState(CameraStateType::Opened);
        // Clearing this camera below invalidates it. Its state is set to Detected again
        // afterwards, so a refused open rests on the invalidation and not on the state.
        list_->AddCamera(Canon::Testing::FakeRef(0x201))->SetCameraState(CameraStateType::Detected);
        (*list_)[1]->ClearAsync(CancellationToken::None());
        (*list_)[1]->SetCameraState(CameraStateType::Detected);
        store_->SetCameraList(list_);
        store_->SetSdkInitialized(true);
        // A path that exists but is not a directory. The temporary stream closes at the end of the
        // statement, so the file is complete before a test uses it.
        std::ofstream(dir_ / "plain.txt") << "x";
    }

    // Uses the service id of list_, so the camera is found in the current list. Ids follow the
    // order of AddCamera: 0 is the opened camera, 1 the invalidated one.
    std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> Cam(std::uint32_t id) const {
        return std::make_shared<LumiqServerApi::Common::Camera>(
            LumiqServerApi::Common::Camera::Fields{id, false, list_->ServiceId()});
    }
    // Goes through the executor and not a handler, so the registration and creation of each
    // handler are tested along with its answer.
    std::shared_ptr<const LumiqServerApi::Abstraction::Response::ICommandResponse> Run(
        const IMessage& request) {
        return pipeline_.Executor->ExecuteAsync(request, CancellationToken::None());
    }
    // Reads the value straight from the camera, so a check does not rely on what a response
    // claims.
    std::string UnhandledDir(std::size_t index) const {
        return (*list_)[index]->NextImage().UnhandledDirPath;
    }

    Canon::Testing::FakeCameraModel model_;
    std::shared_ptr<Canon::EdsdkRunState> runState_ = std::make_shared<Canon::EdsdkRunState>();
    std::shared_ptr<Canon::State::CanonStateStore> store_ =
        std::make_shared<Canon::State::CanonStateStore>(model_.log.Factory(), runState_);
    std::shared_ptr<Canon::State::CameraList> list_;
    Lumiq::Testing::TempDirectory folder_;
    // A reference into folder_, which must therefore be declared first.
    const fs::path& dir_ = folder_.Path();
    std::shared_ptr<Lumiq::Host::ApplicationLifetime> lifetime_ =
        std::make_shared<Lumiq::Host::ApplicationLifetime>();
    // Declared last, because it takes the lifetime, the log pipeline, the store and the run state.
    // It is built before the constructor body fills the store, so handlers have to fetch the
    // camera list from the store when a command runs.
    CommandInfrastructure pipeline_ = CommandInfrastructureExtensions::AddCommandInfrastructure(
        {lifetime_,
         std::make_shared<const Lumiq::Log::LoggerFactory>(model_.log.Factory().Pipeline()),
         store_,
         {},
         {},
         {},
         runState_});
};

struct Case {
    const char* name;
    // Runs inside the test, because the service id and the temporary directory do not exist before
    // the fixture does. It may also change the fixture before it returns the request.
    std::function<std::shared_ptr<const IMessage>(CommandHandlersTest&, const fs::path&)> make;
    CmdResultType result;
    // A function as well, since some of the expected texts contain the temporary directory.
    std::function<std::string(const fs::path&)> message;
};

// Wraps a text that does not depend on the directory. The capture copies the text, as the argument
// is usually gone by the time the function runs.
std::function<std::string(const fs::path&)> Text(const std::string& text) {
    return [text](const fs::path&) { return text; };
}

class CommandHandlersCaseTest : public CommandHandlersTest, public testing::WithParamInterface<Case> {};

TEST_P(CommandHandlersCaseTest, AnswersWithTheExpectedResultAndText) {
    const Case& c = GetParam();
    const std::string before = UnhandledDir(0);
    // The pointer returned by make is a temporary that lives to the end of this statement, so the
    // request outlasts the call that reads it.
    auto response = Run(*c.make(*this, dir_));
    ASSERT_TRUE(response);
    // The rows all send sequence id 7; a new row has to do the same.
    EXPECT_EQ(response->ClientSeqId(), 7);
    EXPECT_EQ(response->CmdResult(), c.result);
    // The substitute keeps a missing message apart from an empty one: a row expecting an empty
    // text fails if there is no message at all.
    EXPECT_EQ(response->Message().value_or("<none>"), c.message(dir_));
    // For the directory rows this shows that the path is checked before it is stored.
    if (c.result == CmdResultType::Error) {
        EXPECT_EQ(UnhandledDir(0), before);
    }
}

// TReq cannot be deduced from the nested Fields type, so a row names the request and passes a
// braced list in the order of its fields. Returning the IMessage base gives the row lambdas one
// common result type.
template <class TReq, class... Rest>
std::shared_ptr<const IMessage> Make(typename TReq::Fields fields) {
    return std::make_shared<const TReq>(std::move(fields));
}

const Case kCases[] = {
    {"InfoWithoutListAsksForRescan",
     [](CommandHandlersTest& t, const fs::path&) {
         // Takes the fixture's list away before the request is sent, while the SDK stays marked as
         // initialised.
         t.store_->SetCameraList(nullptr);
         return Make<InfoCmdRequest>({"c", 7, ""});
     },
     CmdResultType::Error,
     Text("EDSDK is initialized but camera list is not available. Please rescan cameras.")},
    {"InfoWithListAnswersOk",
     [](CommandHandlersTest&, const fs::path&) {
         return Make<InfoCmdRequest>({"c", 7, ""});
     },
     CmdResultType::Ok, Text("")},
    {"SecondStartMakesNoSdkCall",
     [](CommandHandlersTest&, const fs::path&) {
         // Refused because the fixture has already marked the SDK as initialised.
         return Make<StartCmdRequest>({"c", 7, ""});
     },
     CmdResultType::Error, Text("EDSDK is already initialized.")},
    {"OpenOfInvalidatedCamera",
     [](CommandHandlersTest& t, const fs::path&) {
         // Camera 1 is in the list and its state is Detected, so the invalidation alone causes the
         // refusal.
         return Make<OpenCmdRequest>({"c", 7, "", t.Cam(1)});
     },
     CmdResultType::Error, Text("Camera is invalidated. Please rescan cameras before opening.")},
    {"PropertyDescOfGetOnlyId",
     [](CommandHandlersTest& t, const fs::path&) {
         // BatteryLevel comes from the get-only ids, and descriptions are given for settable
         // properties, so the id is refused without asking the camera.
         return Make<PropertyDescRequest>(
             {t.Cam(0), &LumiqServerApi::Abstraction::PropertyIdType::GetOnly::BatteryLevel(), "c", 7, ""});
     },
     CmdResultType::Error, Text("Invalid property ID. Only settable properties are supported.")},
    {"VolumeFormatBeforeAnyListing",
     [](CommandHandlersTest& t, const fs::path&) {
         // No volumes were listed for this camera, so no name can match and the format is refused
         // before it reaches an operation.
         return Make<VolumeFormatRequest>({"c", 7, "", t.Cam(0), "SD1"});
     },
     CmdResultType::Error,
     Text("Volume 'SD1' not found on the camera. Please refresh the volume list before formatting volume.")},
    {"PowerZoomNeverReported",
     [](CommandHandlersTest& t, const fs::path&) {
         // A camera that has reported nothing about power zoom gives an Ok answer with an empty
         // message, not an error. The position request in the next row is treated alike.
         return Make<PowerZoomIsEnabledRequest>({"c", 7, "", t.Cam(0)});
     },
     CmdResultType::Ok, Text("")},
    {"PowerZoomPositionBeforeLiveView",
     [](CommandHandlersTest& t, const fs::path&) {
         return Make<PowerZoomPositionRequest>({"c", 7, "", t.Cam(0)});
     },
     CmdResultType::Ok, Text("")},
    {"NotificationsWithoutSubscriptions",
     [](CommandHandlersTest&, const fs::path&) {
         return Make<NotificationsCmdRequest>({"nobody", 7, "", true});
     },
     CmdResultType::Error, Text("No connected client is using identifier 'nobody'.")},
    {"LvPictureNulInPath",
     [](CommandHandlersTest& t, const fs::path&) {
         // The length 3 is needed: built from the literal alone, the string would stop at the NUL
         // and hold just "a".
         return Make<LvPictureRequest>({"c", 7, "", t.Cam(0), std::string("a\0b", 3), "x.jpg"});
     },
     CmdResultType::Error, Text("Path must not contain a NUL character.")},
    {"LvPictureNulInFile",
     [](CommandHandlersTest& t, const fs::path&) {
         // The path is left out here, which shows that the file name is checked on its own.
         return Make<LvPictureRequest>({"c", 7, "", t.Cam(0), std::nullopt, std::string("x\0y", 3)});
     },
     CmdResultType::Error, Text("File must not contain a NUL character.")},
    {"LvPictureDirectoryUnderARegularFile",
     [](CommandHandlersTest& t, const fs::path& dir) {
         // A directory cannot be created below a regular file, so the attempt fails whatever
         // rights the test runs with.
         return Make<LvPictureRequest>({"c", 7, "", t.Cam(0), (dir / "plain.txt" / "sub").string(), "x.jpg"});
     },
     CmdResultType::Error,
     [](const fs::path& dir) {
         // The reason is taken from the standard error code, so the expected text follows the
         // wording of the platform.
         return "Failed to create directory " + (dir / "plain.txt" / "sub").string() + ": " +
                std::make_error_code(std::errc::not_a_directory).message();
     }},
    {"UnhandledDirMissing",
     [](CommandHandlersTest& t, const fs::path&) {
         return Make<SetupUnhandledDirPathRequest>({"c", 7, "", t.Cam(0), std::nullopt});
     },
     CmdResultType::Error, Text("Directory path cannot be empty.")},
    {"UnhandledDirBlank",
     [](CommandHandlersTest& t, const fs::path&) {
         // A path of blanks and tabs counts as empty and gets the same answer as a missing one.
         return Make<SetupUnhandledDirPathRequest>({"c", 7, "", t.Cam(0), " \t "});
     },
     CmdResultType::Error, Text("Directory path cannot be empty.")},
    {"UnhandledDirRegularFile",
     [](CommandHandlersTest& t, const fs::path& dir) {
         // The file does exist, but as it is not a directory the answer is the same as for a path
         // with nothing there.
         return Make<SetupUnhandledDirPathRequest>({"c", 7, "", t.Cam(0), (dir / "plain.txt").string()});
     },
     CmdResultType::Error,
     [](const fs::path& dir) { return "Directory path does not exist: " + (dir / "plain.txt").string(); }},
    {"UnhandledDirNonexistent",
     [](CommandHandlersTest& t, const fs::path& dir) {
         return Make<SetupUnhandledDirPathRequest>({"c", 7, "", t.Cam(0), (dir / "none").string()});
     },
     CmdResultType::Error,
     [](const fs::path& dir) { return "Directory path does not exist: " + (dir / "none").string(); }},
    {"UnhandledDirWithNul",
     [](CommandHandlersTest& t, const fs::path& dir) {
         // The directory in front of the NUL exists, so the refusal comes from the character
         // itself. The length 1 keeps the NUL, which a plain literal would lose.
         return Make<SetupUnhandledDirPathRequest>(
             {"c", 7, "", t.Cam(0), dir.string() + std::string("\0", 1)});
     },
     CmdResultType::Error, Text("DirPath must not contain a NUL character.")},
};

INSTANTIATE_TEST_SUITE_P(Handlers, CommandHandlersCaseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CommandHandlersTest, StartCountsARunningSdkAsInitialisedWithoutAnSdkCall) {
    // Takes back the fixture's flag, so that the run state alone says the SDK is running.
    store_->SetSdkInitialized(false);
    runState_->MarkSdkRunning();
    auto response = Run(StartCmdRequest({"c", 7, ""}));
    EXPECT_EQ(response->CmdResult(), CmdResultType::Error);
    EXPECT_EQ(response->Message(), "EDSDK is already initialized.");
    // The flag was cleared above, so the store must have followed the run state even though the
    // start was refused.
    EXPECT_TRUE(store_->IsSdkInitialized());
    runState_->MarkSdkStopped();
}

TEST_F(CommandHandlersTest, UnhandledDirExistingIsStoredUnchanged) {
    // Names the same directory, but normalising would shorten it. Equality below therefore shows
    // that the path is stored as it was given.
    const std::string path = dir_.string() + "/./";
    auto response = Run(SetupUnhandledDirPathRequest({"c", 7, "", Cam(0), path}));
    EXPECT_EQ(response->CmdResult(), CmdResultType::Ok);
    EXPECT_EQ(response->Message(), "");
    EXPECT_EQ(UnhandledDir(0), path);
}

TEST_F(CommandHandlersTest, NotificationsRefusalStillListsCameraRemoved) {
    // The cast to the concrete response is needed to reach the members that the common interface
    // does not offer.
    auto response = std::dynamic_pointer_cast<const LumiqServerApi::Response::NotificationsCmdResponse>(
        Run(NotificationsCmdRequest({"nobody", 7, "", true})));
    ASSERT_TRUE(response);
    // The request asked for true, but no client matched, so the response reports the subscription
    // as off.
    EXPECT_FALSE(response->Enabled());
    ASSERT_TRUE(response->SupportedNotifications());
    // The supported kinds are listed even on a refusal, so a client can learn them without a
    // subscription.
    EXPECT_EQ(*response->SupportedNotifications(),
              std::vector{LumiqServerApi::Abstraction::Enum::NotificationType::CameraRemoved});
}

}  // namespace
}  // namespace Lumiqhost::Command
