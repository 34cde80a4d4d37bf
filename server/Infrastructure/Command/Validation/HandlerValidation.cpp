/*
 * Builds the validation chain from the inside out, because each validator takes the one before it
 * as a constructor argument and shares its ownership.
 */
#include "server/Infrastructure/Command/Validation/HandlerValidation.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation {

HandlerValidation HandlerValidation::AddHandlerValidation(
    const std::shared_ptr<const Canon::State::ICanonStateStore>& store) {
    HandlerValidation validation;
    validation.Sdk = std::make_shared<const Validator::SdkContextValidator>(store);
    // Uses the store directly as well, to find the camera; the two later steps reach it only
    // through this one.
    validation.Camera = std::make_shared<const Validator::CameraContextValidator>(store, validation.Sdk);
    validation.Opened = std::make_shared<const Validator::OpenedCameraContextValidator>(validation.Camera);
    validation.ValidOpened =
        std::make_shared<const Validator::ValidOpenedCameraContextValidator>(validation.Opened);
    return validation;
}

}  // namespace Lumiqhost::Infrastructure::Command::Validation
