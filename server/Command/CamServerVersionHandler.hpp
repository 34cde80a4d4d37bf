#pragma once

#include <memory>

#include "base/log/Logger.hpp"
#include "base/util/Git/IGitVersion.hpp"
#include "protocol/request/CamServerVersionRequest.hpp"
#include "protocol/response/CamServerVersionResponse.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"
#include "server/Infrastructure/Command/CommandHandler.hpp"

namespace Lumiqhost::Command {

struct CommandHandlerServices;

// "cam_server_version": Ok with the build's git constants and the SDK version text the resolver gives.
// Not validated; catches nothing. One instance per command, on the thread that runs it.
class CamServerVersionHandler final
    : public Infrastructure::Command::CommandHandler<LumiqServerApi::Request::CamServerVersionRequest,
                                                     LumiqServerApi::Response::CamServerVersionResponse> {
  public:
    static constexpr const char* kSourceContext = "Lumiqhost.Command.CamServerVersionHandler";

    CamServerVersionHandler(std::shared_ptr<const Utils::Git::IGitVersion> gitVersion,
                            std::shared_ptr<Utils::IEdsdkVersionResolver> versionResolver,
                            Lumiq::Log::Logger logger);
    // Uses the build's own constants when the services carry no git version.
    static std::unique_ptr<CamServerVersionHandler> Create(const CommandHandlerServices& services);

    using CommandHandler::HandleAsync;
    std::shared_ptr<const LumiqServerApi::Response::CamServerVersionResponse> HandleAsync(
        const LumiqServerApi::Request::CamServerVersionRequest& request,
        const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<const Utils::Git::IGitVersion> gitVersion_;
    const std::shared_ptr<Utils::IEdsdkVersionResolver> versionResolver_;
};

}  // namespace Lumiqhost::Command
