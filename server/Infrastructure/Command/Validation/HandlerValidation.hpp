#pragma once

#include <memory>

#include "camera/Canon/State/ICanonStateStore.hpp"
#include "server/Infrastructure/Command/Validation/Validator/CameraContextValidator.hpp"
#include "server/Infrastructure/Command/Validation/Validator/OpenedCameraContextValidator.hpp"
#include "server/Infrastructure/Command/Validation/Validator/SdkContextValidator.hpp"
#include "server/Infrastructure/Command/Validation/Validator/ValidOpenedCameraContextValidator.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation {

// The four validators of the process, one chain over the camera-model store: each step runs the one
// before it. Made once; shared by every handler that validates, from any thread.
struct HandlerValidation {
    std::shared_ptr<const Validator::SdkContextValidator> Sdk;
    std::shared_ptr<const Validator::CameraContextValidator> Camera;
    std::shared_ptr<const Validator::OpenedCameraContextValidator> Opened;
    std::shared_ptr<const Validator::ValidOpenedCameraContextValidator> ValidOpened;

    static HandlerValidation AddHandlerValidation(
        const std::shared_ptr<const Canon::State::ICanonStateStore>& store);
};

}  // namespace Lumiqhost::Infrastructure::Command::Validation
