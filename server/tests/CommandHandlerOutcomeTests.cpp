/*
 * Runs single handlers directly, without the executor, over a real state store and faked SDK
 * operations, and checks what each outcome leaves behind. Start, Rescan and Info build a new
 * handler for each call, so whatever carries over between commands lives in the store, the run
 * state and the fakes. A test first sets the result a fake will give, then runs commands and
 * compares both the response and the store. The last tests check how a missing client id is
 * written to the log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "camera/testing/FakeRescanOperation.hpp"
#include "camera/testing/FakeSdkLifecycleOperation.hpp"
#include "camera/testing/FakeSessionOperation.hpp"
#include "protocol/common/Camera.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "server/Command/InfoCmdHandler.hpp"
#include "server/Command/NotificationsCmdHandler.hpp"
#include "server/Command/OpenCmdHandler.hpp"
#include "server/Command/RescanCmdHandler.hpp"
#include "server/Command/StartCmdHandler.hpp"
#include "server/Command/StopCmdHandler.hpp"
#include "server/Infrastructure/Command/Validation/HandlerValidation.hpp"
#include "server/SocketServer/SocketNotificationSink.hpp"

namespace Lumiqhost::Command {
namespace {

using Lumiq::Coord::CancellationToken;
using LumiqServerApi::Abstraction::Enum::CameraStateType;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Request::InfoCmdRequest;
using LumiqServerApi::Request::NotificationsCmdRequest;
using LumiqServerApi::Request::OpenCmdRequest;
using LumiqServerApi::Request::RescanCmdRequest;
using LumiqServerApi::Request::StartCmdRequest;
using LumiqServerApi::Request::StopCmdRequest;

class CommandHandlerOutcomeTest : public testing::Test {
  protected:
    CommandHandlerOutcomeTest() {
        // The clock gives the same instant at each reading, so the tests do not depend on the real
        // time.
        model_.clock = [] { return std::int64_t{1'700'000'000'000}; };
        // The SDK start answers `initResult_` and, when `markRunning_`, leaves the SDK running as a start
        // cut short by its time-out would; its calls are counted.
        lifecycle_->initialize = [this](const CancellationToken&) {
            ++initCalls_;
            if (markRunning_) {
                runState_->MarkSdkRunning();
            }
            // Read when the start runs, so a test can set a different result between two starts.
            return initResult_;
        };
    }
    // Draws fresh reference numbers from next_ for the list and each camera. On a new fixture
    // NewList(2) uses 0x100 for the list and 0x1001 and 0x1002 for the cameras, and a second list
    // goes on from there, so the two do not collide. With 0 the list is empty but not null.
    std::shared_ptr<Canon::State::CameraList> NewList(int cameras) {
        auto list = std::make_shared<Canon::State::CameraList>(Canon::Testing::FakeRef(0x100 + next_++),
                                                               model_.services);
        for (int i = 0; i < cameras; ++i) {
            list->AddCamera(Canon::Testing::FakeRef(0x1000 + next_++))
                ->SetCameraState(CameraStateType::Detected);
        }
        return list;
    }
    // Takes the service id as an argument, so a test can also name a camera of a list that the
    // store no longer holds.
    std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> Cam(std::uint32_t id,
                                                                    std::int64_t serviceId) {
        return std::make_shared<LumiqServerApi::Common::Camera>(
            LumiqServerApi::Common::Camera::Fields{id, false, serviceId});
    }
    Lumiq::Log::Logger Log(const char* category) { return model_.log.Factory().CreateLogger(category); }
    std::shared_ptr<const LumiqServerApi::Response::StartCmdResponse> Start() {
        StartCmdHandler handler(lifecycle_, store_, runState_, Log(StartCmdHandler::kSourceContext));
        return handler.HandleAsync(StartCmdRequest({"c", 1, ""}), CancellationToken::None());
    }
    std::shared_ptr<const LumiqServerApi::Response::RescanCmdResponse> Rescan() {
        RescanCmdHandler handler(store_, rescan_, validation_.Sdk, Log(RescanCmdHandler::kSourceContext));
        return handler.HandleAsync(RescanCmdRequest({"c", 2, ""}), CancellationToken::None());
    }
    std::shared_ptr<const LumiqServerApi::Response::InfoCmdResponse> Info() {
        InfoCmdHandler handler(store_, validation_.Sdk, Log(InfoCmdHandler::kSourceContext));
        return handler.HandleAsync(InfoCmdRequest({"c", 3, ""}), CancellationToken::None());
    }

    int next_ = 0;
    // The order of the members matters from here on: the store takes the log factory of model_ and
    // the run state, and validation_ takes the store.
    Canon::Testing::FakeCameraModel model_;
    std::shared_ptr<Canon::EdsdkRunState> runState_ = std::make_shared<Canon::EdsdkRunState>();
    std::shared_ptr<Canon::State::CanonStateStore> store_ =
        std::make_shared<Canon::State::CanonStateStore>(model_.log.Factory(), runState_);
    Infrastructure::Command::Validation::HandlerValidation validation_ =
        Infrastructure::Command::Validation::HandlerValidation::AddHandlerValidation(store_);
    std::shared_ptr<Canon::Testing::FakeSdkLifecycleOperation> lifecycle_ =
        std::make_shared<Canon::Testing::FakeSdkLifecycleOperation>();
    int initCalls_ = 0;
    bool markRunning_ = false;
    // A start succeeds unless a test says otherwise. The text comes back as the Message of the
    // response.
    Canon::CanonOperationResult<> initResult_{true, "EdsInitializeSDK OK", 0};
    std::shared_ptr<Canon::Testing::FakeRescanOperation> rescan_ =
        std::make_shared<Canon::Testing::FakeRescanOperation>();
};

TEST_F(CommandHandlerOutcomeTest, SecondStartIsRefusedWithoutAnSdkCall) {
    auto first = Start();
    EXPECT_EQ(first->CmdResult(), CmdResultType::Ok);
    EXPECT_EQ(first->Message(), "EdsInitializeSDK OK");
    EXPECT_TRUE(store_->IsSdkInitialized());
    // The first start left the store initialised, so this one is refused from that state and the
    // call count stays at 1.
    auto second = Start();
    EXPECT_EQ(second->CmdResult(), CmdResultType::Error);
    EXPECT_EQ(second->Message(), "EDSDK is already initialized.");
    EXPECT_EQ(initCalls_, 1);
}

TEST_F(CommandHandlerOutcomeTest, FailedStartThatLeftTheSdkRunningCountsAsInitialised) {
    markRunning_ = true;
    initResult_ = Canon::CanonOperationResult<>::CreateFailed("Command timed out", 0);
    auto first = Start();
    EXPECT_EQ(first->CmdResult(), CmdResultType::Error);
    EXPECT_EQ(first->Message(), "Command timed out");
    // The response was an error, yet the running SDK counts; otherwise the next start would
    // initialise it a second time.
    EXPECT_TRUE(store_->IsSdkInitialized());
    EXPECT_EQ(Start()->Message(), "EDSDK is already initialized.");
    EXPECT_EQ(initCalls_, 1);
    // Takes back what the fake start marked, since nothing in this test terminates the SDK.
    runState_->MarkSdkStopped();
}

TEST_F(CommandHandlerOutcomeTest, FailedStartWithoutARunningSdkLeavesItUninitialised) {
    initResult_ = Canon::CanonOperationResult<>::CreateFailed("EdsInitializeSDK failed", 2);
    EXPECT_EQ(Start()->CmdResult(), CmdResultType::Error);
    EXPECT_FALSE(store_->IsSdkInitialized());
    // With markRunning_ false the failed start left nothing running, so a retry is allowed and
    // reaches the SDK again, which makes two calls.
    initResult_ = Canon::CanonOperationResult<>(true, "EdsInitializeSDK OK", 0);
    EXPECT_EQ(Start()->CmdResult(), CmdResultType::Ok);
    EXPECT_EQ(initCalls_, 2);
}

TEST_F(CommandHandlerOutcomeTest, RescanStoresTheNewListAndDescribesItInOrder) {
    // Set directly in place of a start, so the lifecycle fake plays no part.
    store_->SetSdkInitialized(true);
    auto old = NewList(1);
    store_->SetCameraList(old);
    // Two cameras against one in the old list, so the sizes below tell which list was described.
    rescan_->list = NewList(2);
    auto response = Rescan();
    EXPECT_EQ(response->CmdResult(), CmdResultType::Ok);
    // Code may still hold the old list, as this test does, and has to be able to see that it is
    // out of date.
    EXPECT_TRUE(old->Invalidated());
    // Compares pointers: the store must hold the very list that the operation returned.
    EXPECT_EQ(store_->GetCameraList(), rescan_->list);
    ASSERT_EQ(response->CameraInfo()->size(), 2U);
    // Info answers from the store, so it must see the new list without another scan.
    EXPECT_EQ(Info()->CameraInfo()->size(), 2U);
}

TEST_F(CommandHandlerOutcomeTest, FailedRescanLeavesNoListSoInfoAndCameraCommandsSayRescan) {
    store_->SetSdkInitialized(true);
    auto old = NewList(1);
    store_->SetCameraList(old);
    // The fake now reports this failure instead of returning a list.
    rescan_->failure = Canon::CanonOperationResult<>::CreateFailed("EdsGetCameraList failed", 0x81);
    auto response = Rescan();
    EXPECT_EQ(response->CmdResult(), CmdResultType::Error);
    EXPECT_EQ(response->Message(), "EdsGetCameraList failed");
    // The camera info is present but empty, so a client gets an empty list and not a missing
    // member.
    ASSERT_TRUE(response->CameraInfo());
    EXPECT_TRUE(response->CameraInfo()->empty());
    // The old list is not kept as a fallback: after a failed scan its cameras may no longer exist,
    // so commands have to ask for a rescan.
    EXPECT_EQ(store_->GetCameraList(), nullptr);
    EXPECT_TRUE(old->Invalidated());
    EXPECT_EQ(Info()->Message(),
              "EDSDK is initialized but camera list is not available. Please rescan cameras.");
    // Validation must refuse this command before the handler needs the null second argument.
    OpenCmdHandler open(std::make_shared<Canon::Testing::FakeSessionOperation>(model_.journal), nullptr,
                        validation_.Camera, Log(OpenCmdHandler::kSourceContext));
    // The camera carries the service id of the dropped list. It was valid before the rescan and is
    // not found now, because the store holds no list.
    EXPECT_EQ(
        open.HandleAsync(OpenCmdRequest({"c", 4, "", Cam(0, old->ServiceId())}), CancellationToken::None())
            ->Message(),
        "Camera not found in the camera list. Please rescan cameras.");
}

TEST_F(CommandHandlerOutcomeTest, FailedOpenLeavesTheCameraDetected) {
    store_->SetSdkInitialized(true);
    auto list = NewList(1);
    store_->SetCameraList(list);
    // No behaviour is set on the session fake, which answers with the failure "not faked". The
    // camera itself is valid, so this error comes from the operation and not from validation.
    OpenCmdHandler open(std::make_shared<Canon::Testing::FakeSessionOperation>(model_.journal), nullptr,
                        validation_.Camera, Log(OpenCmdHandler::kSourceContext));
    auto response =
        open.HandleAsync(OpenCmdRequest({"c", 4, "", Cam(0, list->ServiceId())}), CancellationToken::None());
    EXPECT_EQ(response->CmdResult(), CmdResultType::Error);
    EXPECT_EQ(response->Message(), "not faked");
    // A failed open must not move the camera on from the Detected state that NewList gave it.
    EXPECT_EQ((*list)[0]->CameraState(), CameraStateType::Detected);
}

// A notifications_cmd without ClientId matches no connection; the Warning says the identifier is missing,
// not empty.
TEST_F(CommandHandlerOutcomeTest, NotificationsWithoutClientIdLogTheMissingIdentifierAsNull) {
    // A newly made sink has no connections, so no identifier can match.
    NotificationsCmdHandler handler(
        std::make_shared<SocketServer::SocketNotificationSink>(model_.log.Factory()),
        Log(NotificationsCmdHandler::kSourceContext));
    const auto response =
        handler.HandleAsync(NotificationsCmdRequest({std::nullopt, 4, "", true}), CancellationToken::None());
    EXPECT_EQ(response->CmdResult(), CmdResultType::Error);
    // The response writes the missing identifier as an empty text in quotes, unlike the log line
    // below, which writes null.
    EXPECT_EQ(response->Message(), "No connected client is using identifier ''.");
    EXPECT_EQ(model_.log.CountOf(
                  "Cannot change notification subscription: no connected client is using identifier null."),
              1U)
        << testing::PrintToString(model_.log.Messages());
}

// A shutdown with nothing to stop.
class IdleShutdownSequence final : public Canon::ICanonSdkShutdownSequence {
  public:
    // Reports success at once whatever the trigger and token, so the stop answers Ok and the test
    // can turn to the log line.
    Canon::CanonOperationResult<> TerminateAsync(Canon::CanonSdkShutdownTrigger,
                                                 const CancellationToken&) override {
        return Canon::CanonOperationResult<>(true, "EDSDK is not initialized.", 0);
    }
};

struct StopTraceCase {
    const char* name;
    // Optional, to keep a missing id apart from an empty one; the two give different lines.
    std::optional<std::string> clientId;
    const char* line;
};

class StopCmdTraceTest : public CommandHandlerOutcomeTest,
                         public testing::WithParamInterface<StopTraceCase> {};

// The Trace line names the request's ClientId as it came: a missing one as null, an empty one as nothing.
TEST_P(StopCmdTraceTest, TheTraceLineNamesTheClientIdAsItCame) {
    store_->SetSdkInitialized(true);
    StopCmdHandler handler(std::make_shared<IdleShutdownSequence>(), validation_.Sdk,
                           Log(StopCmdHandler::kSourceContext));
    // The negative sequence id has to appear in the line with its sign.
    const auto response =
        handler.HandleAsync(StopCmdRequest({GetParam().clientId, -7, ""}), CancellationToken::None());
    EXPECT_EQ(response->CmdResult(), CmdResultType::Ok);
    // The line must appear exactly once; on a mismatch the output shows all captured messages.
    EXPECT_EQ(model_.log.CountOf(GetParam().line), 1U) << testing::PrintToString(model_.log.Messages());
}

// For the empty id nothing stands between the blank after the colon and the comma, while the
// missing one reads null.
INSTANTIATE_TEST_SUITE_P(
    ClientIds, StopCmdTraceTest,
    testing::Values(
        StopTraceCase{"Missing", std::nullopt, "Handling StopCmdRequest for ClientId: null, ClientSeqId: -7"},
        StopTraceCase{"Empty", "", "Handling StopCmdRequest for ClientId: , ClientSeqId: -7"},
        StopTraceCase{"Given", "rig", "Handling StopCmdRequest for ClientId: rig, ClientSeqId: -7"}),
    [](const testing::TestParamInfo<StopTraceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Lumiqhost::Command
