#pragma once

#include <string>
#include <variant>

#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation::Result {

// A refusal: the text the handler's default response carries.
struct ValidationFailure {
    std::string Message;
    bool operator==(const ValidationFailure&) const = default;
};

// Leave to run, with the context the command may work with.
template <class TContext>
struct ValidationSuccess {
    TContext Context;
    bool operator==(const ValidationSuccess&) const = default;
};

// The answer of a validator: a failure or a success of one of the four contexts.
using ValidationResult =
    std::variant<ValidationFailure, ValidationSuccess<Context::SdkContext>,
                 ValidationSuccess<Context::CameraContext>, ValidationSuccess<Context::OpenedCameraContext>,
                 ValidationSuccess<Context::ValidOpenedCameraContext>>;

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Result
