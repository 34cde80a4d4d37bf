#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonInputOperation.hpp"
#include "protocol/request/SetFocusRequest.hpp"
#include "protocol/response/SetResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "set" "focus": drives the focus of the validated camera and maps the result.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class SetFocusCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::SetFocusRequest, LumiqServerApi::Response::SetResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.SetFocusCmdHandler";

    SetFocusCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonInputOperation> input,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), input_(std::move(input)) {}
    static std::unique_ptr<SetFocusCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::SetResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::SetFocusRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::SetResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::SetFocusRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonInputOperation> input_;
};

}  // namespace Lumiqhost::Command
