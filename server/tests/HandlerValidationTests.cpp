/*
 * Checks the request validators and the handler base that runs behind them. The validators form
 * growing steps (SDK started, camera found, camera opened, camera still valid), and a later step
 * repeats the earlier ones in that order, so a refusal carries the text of the first that fails.
 * The fixture fills a state store with cameras in chosen states, and a test may change that store
 * before it validates. A table drives most refusals; the last tests put a small close handler
 * behind a validator and look at whether its own work ran.
 */
#include "server/Infrastructure/Command/Validation/HandlerValidation.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "protocol/common/Camera.hpp"
#include "protocol/request/CloseCmdRequest.hpp"
#include "protocol/request/InfoCmdRequest.hpp"
#include "protocol/response/CloseCmdResponse.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation {
namespace {

using Canon::State::CameraListItem;
using Lumiq::Coord::CancellationToken;
using LumiqServerApi::Abstraction::Enum::CameraStateType;
using LumiqServerApi::Abstraction::Enum::CmdResultType;
using LumiqServerApi::Request::CloseCmdRequest;
using LumiqServerApi::Response::CloseCmdResponse;
using Result::ValidationFailure;
using Result::ValidationResult;
using Result::ValidationSuccess;

// A store with one camera list of five cameras: 0 detected, 1 opened, 2 closed, 3 opened but
// invalidated, 4 in a state without a member (9).
class HandlerValidationTest : public testing::Test {
  protected:
    HandlerValidationTest() {
        model_.clock = [] { return std::int64_t{1'700'000'000'000}; };
        list_ = std::make_shared<Canon::State::CameraList>(Canon::Testing::FakeRef(0x100), model_.services);
        // The position in this array becomes the camera's index in the list. Camera 3 is cleared
        // after the loop and set to Opened only then, so its state passes the opened check and its
        // invalidation is what refuses it. The cast makes a value without a name, for which the
        // refusal text shows the bare number 9.
        const CameraStateType states[] = {CameraStateType::Detected, CameraStateType::Opened,
                                          CameraStateType::Closed, CameraStateType::Empty,
                                          static_cast<CameraStateType>(9)};
        for (CameraStateType state : states) {
            list_->AddCamera(Canon::Testing::FakeRef(0x200 + list_->Count()))->SetCameraState(state);
        }
        (*list_)[3]->ClearAsync(CancellationToken::None());
        (*list_)[3]->SetCameraState(CameraStateType::Opened);
        store_->SetCameraList(list_);
        store_->SetSdkInitialized(true);
    }

    // A close request naming camera `cameraId` of the list (or of an older list: `serviceIdDelta` -1).
    CloseCmdRequest Naming(std::uint32_t cameraId, std::int64_t serviceIdDelta = 0) const {
        // A camera is found by its id and the list's ServiceId together: id 1 with a delta of -1
        // is refused as not found, though camera 1 is in the list.
        return CloseCmdRequest(CloseCmdRequest::Fields{
            "c", 1, "",
            std::make_shared<LumiqServerApi::Common::Camera>(LumiqServerApi::Common::Camera::Fields{
                cameraId, false, list_->ServiceId() + serviceIdDelta})});
    }
    std::shared_ptr<CameraListItem> Item(std::size_t index) const { return (*list_)[index]; }

    Canon::Testing::FakeCameraModel model_;
    std::shared_ptr<Canon::State::CanonStateStore> store_ = std::make_shared<Canon::State::CanonStateStore>(
        model_.log.Factory(), std::make_shared<Canon::EdsdkRunState>());
    std::shared_ptr<Canon::State::CameraList> list_;
    // Built before the constructor body sets the list and the SDK flag, so the validators have to
    // look both up in `store_` when they are called. Must stay below `store_`.
    HandlerValidation validation_ = HandlerValidation::AddHandlerValidation(store_);
};

// Gives a success a text of its own, so that a wrong pass shows up as a readable mismatch with the
// expected message.
std::string FailureText(const ValidationResult& result) {
    const auto* failure = std::get_if<ValidationFailure>(&result);
    return failure ? failure->Message : "(not a failure)";
}

enum class Step { Sdk, Camera, Opened, ValidOpened };

struct RefusalCase {
    // Becomes part of the gtest name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    Step step;
    std::optional<std::uint32_t> cameraId;  // none: a request without a camera
    std::int64_t serviceIdDelta;
    bool sdkInitialized;
    const char* text;
};

// Rows that could fail in two places show the order of the checks. Camera 42 of an older list,
// with the SDK not started, gets the SDK text and not the one for a missing camera.
const RefusalCase kRefusals[] = {
    {"SdkNotStarted", Step::Sdk, 1, 0, false, "EDSDK is not initialized. Please initialize the SDK first."},
    {"SdkNotStartedBeforeAnyCameraCheck", Step::ValidOpened, 42, -1, false,
     "EDSDK is not initialized. Please initialize the SDK first."},
    {"RequestWithoutCamera", Step::Camera, std::nullopt, 0, true,
     "Request does not contain camera information."},
    {"CameraIdNotInList", Step::Camera, 7, 0, true,
     "Camera not found in the camera list. Please rescan cameras."},
    {"CameraOfAnOlderList", Step::Opened, 1, -1, true,
     "Camera not found in the camera list. Please rescan cameras."},
    {"DetectedCamera", Step::Opened, 0, 0, true, "Camera is not opened. Current state: Detected."},
    {"ClosedCamera", Step::ValidOpened, 2, 0, true, "Camera is not opened. Current state: Closed."},
    {"StateWithoutMember", Step::Opened, 4, 0, true, "Camera is not opened. Current state: 9."},
    {"InvalidatedOpenedCamera", Step::ValidOpened, 3, 0, true,
     "Camera is invalidated. Please rescan cameras."},
};

class HandlerValidationRefusalTest : public HandlerValidationTest,
                                     public testing::WithParamInterface<RefusalCase> {
  protected:
    const IHandlerContextValidator& ValidatorOf(Step step) const {
        switch (step) {
            case Step::Sdk:
                return *validation_.Sdk;
            case Step::Camera:
                return *validation_.Camera;
            case Step::Opened:
                return *validation_.Opened;
            case Step::ValidOpened:
                break;
        }
        return *validation_.ValidOpened;
    }
};

TEST_P(HandlerValidationRefusalTest, RefusesWithTheFirstFailingStepsText) {
    const RefusalCase& row = GetParam();
    store_->SetSdkInitialized(row.sdkInitialized);
    // A row without an id uses InfoCmdRequest, a type with no camera to name. This differs from a
    // camera request whose camera is null, which has a test of its own below.
    ValidationResult result = row.cameraId
                                  ? ValidatorOf(row.step).Validate(Naming(*row.cameraId, row.serviceIdDelta))
                                  : ValidatorOf(row.step).Validate(LumiqServerApi::Request::InfoCmdRequest(
                                        LumiqServerApi::Request::InfoCmdRequest::Fields{}));
    EXPECT_EQ(FailureText(result), row.text);
}

// Names the case after its row, so a failing row reads as
// `Cases/HandlerValidationRefusalTest.RefusesWithTheFirstFailingStepsText/SdkNotStarted` and not
// as a number.
INSTANTIATE_TEST_SUITE_P(Cases, HandlerValidationRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Comparing whole results checks the kind of context as well as the camera: two variants are equal
// only when they hold the same alternative with equal values. Camera 0 is just Detected, which is
// enough for the camera step; the two opened steps need camera 1.
TEST_F(HandlerValidationTest, EachStepCarriesItsContextWithTheFoundCamera) {
    EXPECT_EQ(validation_.Sdk->Validate(Naming(0)),
              ValidationResult(ValidationSuccess<Context::SdkContext>{}));
    EXPECT_EQ(validation_.Camera->Validate(Naming(0)),
              ValidationResult(ValidationSuccess<Context::CameraContext>{{Item(0)}}));
    EXPECT_EQ(validation_.Opened->Validate(Naming(1)),
              ValidationResult(ValidationSuccess<Context::OpenedCameraContext>{{Item(1)}}));
    EXPECT_EQ(validation_.ValidOpened->Validate(Naming(1)),
              ValidationResult(ValidationSuccess<Context::ValidOpenedCameraContext>{{Item(1)}}));
}

// Of the four steps only ValidOpened refuses camera 3. A handler behind an earlier step can thus
// be given an invalidated camera and must allow for that.
TEST_F(HandlerValidationTest, InvalidatedCameraStillPassesTheEarlierSteps) {
    EXPECT_EQ(validation_.Camera->Validate(Naming(3)),
              ValidationResult(ValidationSuccess<Context::CameraContext>{{Item(3)}}));
    EXPECT_EQ(validation_.Opened->Validate(Naming(3)),
              ValidationResult(ValidationSuccess<Context::OpenedCameraContext>{{Item(3)}}));
}

TEST_F(HandlerValidationTest, CameraRequestWithANullCameraIsRefused) {
    CloseCmdRequest request(CloseCmdRequest::Fields{"c", 1, "", nullptr});
    EXPECT_EQ(FailureText(validation_.ValidOpened->Validate(request)),
              "Request does not contain camera information.");
}

TEST_F(HandlerValidationTest, WithoutACameraListNoCameraIsFound) {
    // The validators were built while the store had no list and have since seen one; taking it
    // away again gives the same text as an id that is not in the list.
    store_->SetCameraList(nullptr);
    EXPECT_EQ(FailureText(validation_.Camera->Validate(Naming(1))),
              "Camera not found in the camera list. Please rescan cameras.");
}

// A validated close handler that records whether its own work ran.
class FakeCloseHandler final
    : public ValidatedCommandHandler<CloseCmdRequest, CloseCmdResponse, Context::OpenedCameraContext> {
  public:
    FakeCloseHandler(std::shared_ptr<const IHandlerContextValidator> validator, Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)) {}

    std::shared_ptr<const CloseCmdResponse> HandleValidatedAsync(const CloseCmdRequest& request,
                                                                 const Context::OpenedCameraContext& context,
                                                                 const CancellationToken&) override {
        // `ranOn` stays null until this point, so null after a call means the handler's own work
        // was not entered.
        ranOn = context.Camera;
        return Response(request, CmdResultType::Ok, "closed");
    }
    // Called by the base with the validator's failure text, which becomes the message of an Error
    // response.
    std::shared_ptr<const CloseCmdResponse> CreateDefaultResponse(const CloseCmdRequest& request,
                                                                  const std::string& message) override {
        return Response(request, CmdResultType::Error, message);
    }

    std::shared_ptr<CameraListItem> ranOn;

  private:
    static std::shared_ptr<const CloseCmdResponse> Response(const CloseCmdRequest& request,
                                                            CmdResultType result,
                                                            const std::string& message) {
        return std::make_shared<const CloseCmdResponse>(
            CloseCmdResponse::Fields{request.ClientId(), request.ClientSeqId(), result, message, ""});
    }
};

TEST_F(HandlerValidationTest, ValidatedHandlerRunsItsWorkOnlyAfterASuccess) {
    FakeCloseHandler handler(validation_.Opened, model_.log.Logger("Tests.FakeCloseHandler"));

    // The refused call goes first, while `ranOn` is still null; after an accepted call on the same
    // handler a null check would no longer tell anything.
    auto refused = handler.HandleAsync(Naming(0), CancellationToken::None());
    EXPECT_EQ(refused->CmdResult(), CmdResultType::Error);
    EXPECT_EQ(refused->Message(), "Camera is not opened. Current state: Detected.");
    EXPECT_EQ(handler.ranOn, nullptr);

    auto closed = handler.HandleAsync(Naming(1), CancellationToken::None());
    EXPECT_EQ(closed->CmdResult(), CmdResultType::Ok);
    EXPECT_EQ(handler.ranOn, Item(1));
}

TEST_F(HandlerValidationTest, ValidatedHandlerRefusesAContextOfAnotherStep) {
    // Camera 1 passes ValidOpened, so this is not a refusal: the success holds a
    // ValidOpenedCameraContext, while the handler is declared with OpenedCameraContext. The base
    // throws on such a wiring mistake and does not turn it into a response.
    FakeCloseHandler handler(validation_.ValidOpened, model_.log.Logger("Tests.FakeCloseHandler"));
    try {
        handler.HandleAsync(Naming(1), CancellationToken::None());
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Unexpected validation result type.");
    }
    EXPECT_EQ(handler.ranOn, nullptr);
}

TEST_F(HandlerValidationTest, ValidatedHandlerCannotBeMadeWithoutItsValidator) {
    EXPECT_THROW(FakeCloseHandler(nullptr, model_.log.Logger("Tests.FakeCloseHandler")), std::logic_error);
}

}  // namespace
}  // namespace Lumiqhost::Infrastructure::Command::Validation
