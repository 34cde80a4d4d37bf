/*
 * Adds the invalidation check to the opened step's success and passes the same camera item on
 * under the last context type.
 */
#include "server/Infrastructure/Command/Validation/Validator/ValidOpenedCameraContextValidator.hpp"

#include <variant>

namespace Lumiqhost::Infrastructure::Command::Validation::Validator {

Result::ValidationResult ValidOpenedCameraContextValidator::Validate(
    const LumiqServerApi::Abstraction::IMessage& request) const {
    Result::ValidationResult result = openedValidator_->Validate(request);
    const auto* opened = std::get_if<Result::ValidationSuccess<Context::OpenedCameraContext>>(&result);
    if (opened == nullptr) {
        return result;
    }
    // Tested after the state, so a camera that is both closed and invalidated is refused as not
    // opened, without the advice to rescan.
    if (opened->Context.Camera->Invalidated()) {
        return Result::ValidationFailure{"Camera is invalidated. Please rescan cameras."};
    }
    return Result::ValidationSuccess<Context::ValidOpenedCameraContext>{{opened->Context.Camera}};
}

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Validator
