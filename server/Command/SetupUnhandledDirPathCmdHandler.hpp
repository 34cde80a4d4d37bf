#pragma once

#include <memory>
#include <string>

#include "base/log/Logger.hpp"

#include "protocol/request/SetupUnhandledDirPathRequest.hpp"
#include "protocol/response/SetupUnhandledDirPathResponse.hpp"
#include "server/Infrastructure/Command/Validation/Context/ValidationContexts.hpp"
#include "server/Infrastructure/Command/Validation/ValidatedCommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "setup_unhandled_dir_path": stores DirPath unchanged as the camera's folder for files no take awaits,
// once it names an existing directory. A NUL, a blank path or a path that is no directory changes
// nothing; nothing is created or normalised.
// Validated first (ValidOpenedCameraContext); a failure answers the default response with the validator's
// text. Catches nothing: what the camera layer throws (a cancelled token, a broken invariant) leaves through
// the executor. One instance per command, on the thread that runs it; holds shared single instances.
class SetupUnhandledDirPathCmdHandler final
    : public Infrastructure::Command::Validation::ValidatedCommandHandler<
          LumiqServerApi::Request::SetupUnhandledDirPathRequest,
          LumiqServerApi::Response::SetupUnhandledDirPathResponse,
          Infrastructure::Command::Validation::Context::ValidOpenedCameraContext> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.SetupUnhandledDirPathCmdHandler";

    SetupUnhandledDirPathCmdHandler(
        std::shared_ptr<const Infrastructure::Command::Validation::IHandlerContextValidator> validator,
        Lumiq::Log::Logger logger)
        : ValidatedCommandHandler(std::move(validator), std::move(logger)) {}
    static std::unique_ptr<SetupUnhandledDirPathCmdHandler> Create(const CommandHandlerServices& services);

    std::shared_ptr<const LumiqServerApi::Response::SetupUnhandledDirPathResponse> HandleValidatedAsync(
        const LumiqServerApi::Request::SetupUnhandledDirPathRequest& request,
        const Infrastructure::Command::Validation::Context::ValidOpenedCameraContext& context,
        const Lumiq::Coord::CancellationToken& token) override;
    std::shared_ptr<const LumiqServerApi::Response::SetupUnhandledDirPathResponse> CreateDefaultResponse(
        const LumiqServerApi::Request::SetupUnhandledDirPathRequest& request,
        const std::string& message) override;
};

}  // namespace Lumiqhost::Command
