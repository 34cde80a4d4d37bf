#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/Operations/ICanonInputOperation.hpp"
#include "protocol/request/SetLvFocusRequest.hpp"
#include "protocol/response/SetResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "set" "lv_focus": drives the live-view focus of the validated camera and maps the result.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class SetLvFocusCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::SetLvFocusRequest, LumiqServerApi::Response::SetResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.SetLvFocusCmdHandler";

    SetLvFocusCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonInputOperation> input,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)), input_(std::move(input)) {}
    static std::unique_ptr<SetLvFocusCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::SetResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::SetLvFocusRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::SetResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::SetLvFocusRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonInputOperation> input_;
};

}  // namespace Lumiqhost::Command
