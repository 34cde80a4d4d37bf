#pragma once

#include <memory>

#include "camera/Canon/State/ICanonStateStore.hpp"
#include "server/Infrastructure/Command/Validation/IHandlerContextValidator.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation::Validator {

// First step of the chain: the SDK has been started by a command (the store's SDK-initialised flag).
// Refusal: "EDSDK is not initialized. Please initialize the SDK first.". Any thread.
class SdkContextValidator final : public IHandlerContextValidator {
  public:
    explicit SdkContextValidator(std::shared_ptr<const Canon::State::ICanonStateStore> store)
        : store_(std::move(store)) {}

    Result::ValidationResult Validate(const LumiqServerApi::Abstraction::IMessage& request) const override;

  private:
    const std::shared_ptr<const Canon::State::ICanonStateStore> store_;
};

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Validator
