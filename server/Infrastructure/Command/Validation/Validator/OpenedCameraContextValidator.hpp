#pragma once

#include <memory>

#include "server/Infrastructure/Command/Validation/IHandlerContextValidator.hpp"
#include "server/Infrastructure/Command/Validation/Validator/CameraContextValidator.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation::Validator {

// Third step: the camera step first, then the camera's state is Opened (one atomic read). Refusal,
// after the earlier steps': "Camera is not opened. Current state: " + the state's member name
// (Detected, Closed, Empty, Removed; a value without a member as its number) + ".". Any thread.
class OpenedCameraContextValidator final : public IHandlerContextValidator {
  public:
    explicit OpenedCameraContextValidator(std::shared_ptr<const CameraContextValidator> cameraValidator)
        : cameraValidator_(std::move(cameraValidator)) {}

    Result::ValidationResult Validate(const LumiqServerApi::Abstraction::IMessage& request) const override;

  private:
    const std::shared_ptr<const CameraContextValidator> cameraValidator_;
};

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Validator
