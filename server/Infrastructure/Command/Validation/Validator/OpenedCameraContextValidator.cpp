/*
 * Lets the camera step find the camera, then turns its success into an OpenedCameraContext for the
 * same item if the state is Opened.
 */
#include "server/Infrastructure/Command/Validation/Validator/OpenedCameraContextValidator.hpp"

#include <string>
#include <variant>

#include "base/json/JsonEnum.hpp"
#include "protocol/abstraction/enum/CameraStateType.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation::Validator {

using LumiqServerApi::Abstraction::Enum::CameraStateType;

Result::ValidationResult OpenedCameraContextValidator::Validate(
    const LumiqServerApi::Abstraction::IMessage& request) const {
    Result::ValidationResult result = cameraValidator_->Validate(request);
    const auto* found = std::get_if<Result::ValidationSuccess<Context::CameraContext>>(&result);
    // Holds for a refusal of either earlier step, which keeps its own text.
    if (found == nullptr) {
        return result;
    }
    // Read once into a local, so the refusal names the very state that was tested even if another
    // thread changes it meanwhile.
    const CameraStateType state = found->Context.Camera->CameraState();
    if (state == CameraStateType::Opened) {
        return Result::ValidationSuccess<Context::OpenedCameraContext>{{found->Context.Camera}};
    }
    std::string message = "Camera is not opened. Current state: ";
    Lumiq::Json::JsonCodec<CameraStateType>::AppendText(message, state);
    message += ".";
    return Result::ValidationFailure{std::move(message)};
}

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Validator
