#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "server/Infrastructure/Command/CommandHandler.hpp"
#include "server/Infrastructure/Command/Validation/IHandlerContextValidator.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation {

// Base of a handler that needs a validated context TCtx first. It runs its validator on the request:
// a success carrying a TCtx runs HandleValidatedAsync; a failure returns CreateDefaultResponse with the
// failure text and runs nothing else; any other result throws std::logic_error "Unexpected validation
// result type.". The constructor throws std::logic_error when the validator is missing. One instance per
// command, on the thread that runs it.
template <class TReq, class TResp, class TCtx>
class ValidatedCommandHandler : public CommandHandler<TReq, TResp> {
  public:
    using CommandHandler<TReq, TResp>::HandleAsync;

    std::shared_ptr<const TResp> HandleAsync(const TReq& request,
                                             const Lumiq::Coord::CancellationToken& token) final {
        Result::ValidationResult result = validator_->Validate(request);
        if (const auto* success = std::get_if<Result::ValidationSuccess<TCtx>>(&result)) {
            return HandleValidatedAsync(request, success->Context, token);
        }
        if (const auto* failure = std::get_if<Result::ValidationFailure>(&result)) {
            return CreateDefaultResponse(request, failure->Message);
        }
        throw std::logic_error("Unexpected validation result type.");
    }

    virtual std::shared_ptr<const TResp> HandleValidatedAsync(
        const TReq& request, const TCtx& context, const Lumiq::Coord::CancellationToken& token) = 0;
    // The command's response with ClientId and ClientSeqId of the request, CmdResult Error, `message` as
    // Message and every other member empty.
    virtual std::shared_ptr<const TResp> CreateDefaultResponse(const TReq& request,
                                                               const std::string& message) = 0;

  protected:
    ValidatedCommandHandler(std::shared_ptr<const IHandlerContextValidator> validator,
                            Lumiq::Log::Logger logger)
        : CommandHandler<TReq, TResp>(std::move(logger)), validator_(std::move(validator)) {
        if (!validator_) {
            throw std::logic_error(
                "A validated command handler needs its validator (the pipeline was assembled "
                "without a camera state store).");
        }
    }

  private:
    const std::shared_ptr<const IHandlerContextValidator> validator_;
};

}  // namespace Lumiqhost::Infrastructure::Command::Validation
