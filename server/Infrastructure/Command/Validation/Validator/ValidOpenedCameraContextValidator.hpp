#pragma once

#include <memory>

#include "server/Infrastructure/Command/Validation/IHandlerContextValidator.hpp"
#include "server/Infrastructure/Command/Validation/Validator/OpenedCameraContextValidator.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation::Validator {

// Last step: the opened step first, then the camera item is not invalidated. Refusal, after the earlier
// steps': "Camera is invalidated. Please rescan cameras.". Any thread.
class ValidOpenedCameraContextValidator final : public IHandlerContextValidator {
  public:
    explicit ValidOpenedCameraContextValidator(
        std::shared_ptr<const OpenedCameraContextValidator> openedValidator)
        : openedValidator_(std::move(openedValidator)) {}

    Result::ValidationResult Validate(const LumiqServerApi::Abstraction::IMessage& request) const override;

  private:
    const std::shared_ptr<const OpenedCameraContextValidator> openedValidator_;
};

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Validator
