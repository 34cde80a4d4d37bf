#pragma once

#include <memory>

#include "camera/Canon/State/ICanonStateStore.hpp"
#include "server/Infrastructure/Command/Validation/IHandlerContextValidator.hpp"
#include "server/Infrastructure/Command/Validation/Validator/SdkContextValidator.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation::Validator {

// Second step: the SDK step first, then the request names a camera (CameraId and ServiceId) of the
// current camera list; invalidated cameras are found too. Refusals, after the SDK step's:
// "Request does not contain camera information." (no camera request, or its Camera is null) and
// "Camera not found in the camera list. Please rescan cameras.". Any thread.
class CameraContextValidator final : public IHandlerContextValidator {
  public:
    CameraContextValidator(std::shared_ptr<const Canon::State::ICanonStateStore> store,
                           std::shared_ptr<const SdkContextValidator> sdkValidator)
        : store_(std::move(store)), sdkValidator_(std::move(sdkValidator)) {}

    Result::ValidationResult Validate(const LumiqServerApi::Abstraction::IMessage& request) const override;

  private:
    const std::shared_ptr<const Canon::State::ICanonStateStore> store_;
    const std::shared_ptr<const SdkContextValidator> sdkValidator_;
};

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Validator
