/*
 * Runs the SDK check, then looks the request's camera up in the store and hands the item found to
 * the next step as a CameraContext.
 */
#include "server/Infrastructure/Command/Validation/Validator/CameraContextValidator.hpp"

#include <variant>

#include "camera/Canon/State/CanonStateStoreExtensions.hpp"
#include "protocol/abstraction/request/ICameraCommandRequest.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation::Validator {

Result::ValidationResult CameraContextValidator::Validate(
    const LumiqServerApi::Abstraction::IMessage& request) const {
    Result::ValidationResult sdk = sdkValidator_->Validate(request);
    // The SDK step's refusal goes back unchanged. Its success is dropped, as SdkContext carries no
    // data.
    if (std::holds_alternative<Result::ValidationFailure>(sdk)) {
        return sdk;
    }
    const auto* cameraRequest =
        dynamic_cast<const LumiqServerApi::Abstraction::Request::ICameraCommandRequest*>(&request);
    // A camera request whose Camera was null on the wire names no camera either.
    if (cameraRequest == nullptr || cameraRequest->Camera() == nullptr) {
        return Result::ValidationFailure{"Request does not contain camera information."};
    }
    std::shared_ptr<Canon::State::CameraListItem> item;
    // The lookup result is moved into the success, so the context shares ownership of the item and
    // later steps need no second lookup.
    if (!Canon::State::CanonStateStoreExtensions::TryFindCamera(*store_, *cameraRequest->Camera(), item)) {
        return Result::ValidationFailure{"Camera not found in the camera list. Please rescan cameras."};
    }
    return Result::ValidationSuccess<Context::CameraContext>{{std::move(item)}};
}

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Validator
