#pragma once

#include "protocol/abstraction/IMessage.hpp"
#include "server/Infrastructure/Command/Validation/Result/ValidationResult.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation {

// Whether a command may run, and with which context. Synchronous, never waits, never throws: a refusal
// is a ValidationFailure. Only reads the camera model, so any number of threads may validate at once.
class IHandlerContextValidator {
  public:
    virtual ~IHandlerContextValidator() = default;

    virtual Result::ValidationResult Validate(const LumiqServerApi::Abstraction::IMessage& request) const = 0;
};

}  // namespace Lumiqhost::Infrastructure::Command::Validation
