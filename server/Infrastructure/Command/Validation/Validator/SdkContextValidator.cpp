/*
 * Answers from the store's flag alone and ignores the request; the flag is read anew on each call,
 * so no earlier answer is kept.
 */
#include "server/Infrastructure/Command/Validation/Validator/SdkContextValidator.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation::Validator {

Result::ValidationResult SdkContextValidator::Validate(const LumiqServerApi::Abstraction::IMessage&) const {
    if (store_->IsSdkInitialized()) {
        return Result::ValidationSuccess<Context::SdkContext>{};
    }
    return Result::ValidationFailure{"EDSDK is not initialized. Please initialize the SDK first."};
}

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Validator
