#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"
#include "camera/Canon/ICanonEventHandlers.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/response/OpenCmdResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "open_cmd": opens a session on the validated camera (refused for an invalidated one) and marks it Opened
// on success; a failed open leaves its state unchanged.
// Validated first (CameraContext); a failure answers the default response with the validator's text. Catches
// nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through the
// executor. One instance per command, on the thread that runs it; holds shared single instances.
class OpenCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::OpenCmdRequest, LumiqServerApi::Response::OpenCmdResponse,
          Infrastructure::Command::Validation::Context::CameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.OpenCmdHandler";

    OpenCmdHandler(
        std::shared_ptr<Canon::Operations::ICanonSessionOperation> session,
        std::shared_ptr<Canon::ICanonEventHandlers> eventHandlers,
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)),
          session_(std::move(session)),
          eventHandlers_(std::move(eventHandlers)) {}
    static std::unique_ptr<OpenCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::OpenCmdResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::OpenCmdRequest& request,
        const Infrastructure::Command::Validation::Context::CameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::OpenCmdResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::OpenCmdRequest& request, const std::string& message) override;

  private:
    const std::shared_ptr<Canon::Operations::ICanonSessionOperation> session_;
    const std::shared_ptr<Canon::ICanonEventHandlers> eventHandlers_;
};

}  // namespace Lumiqhost::Command
