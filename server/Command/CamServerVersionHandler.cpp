/*
 * Answers the server version command by joining the build's git constants with the SDK version
 * text from the resolver. Create picks the git source and wires the handler, and HandleAsync then
 * asks the resolver and builds an Ok response.
 */
#include "server/Command/CamServerVersionHandler.hpp"

#include <string>

#include "base/util/Git/GitVersion.hpp"
#include "server/Command/CommandHandlerServices.hpp"

namespace Lumiqhost::Command {

using LumiqServerApi::Request::CamServerVersionRequest;
using LumiqServerApi::Response::CamServerVersionResponse;

CamServerVersionHandler::CamServerVersionHandler(
    std::shared_ptr<const Utils::Git::IGitVersion> gitVersion,
    std::shared_ptr<Utils::IEdsdkVersionResolver> versionResolver, Lumiq::Log::Logger logger)
    : CommandHandler(std::move(logger)),
      gitVersion_(std::move(gitVersion)),
      versionResolver_(std::move(versionResolver)) {}

std::unique_ptr<CamServerVersionHandler> CamServerVersionHandler::Create(
    const CommandHandlerServices& services) {
    std::shared_ptr<const Utils::Git::IGitVersion> gitVersion = services.GitVersion;
    if (!gitVersion) {
        // The services are const, so the fallback lives in a local pointer and belongs to this
        // handler alone.
        gitVersion = std::make_shared<const Utils::Git::GitVersion>();
    }
    return std::make_unique<CamServerVersionHandler>(std::move(gitVersion), services.VersionResolver,
                                                     services.Loggers->CreateLogger(kSourceContext));
}

std::shared_ptr<const CamServerVersionResponse> CamServerVersionHandler::HandleAsync(
    const CamServerVersionRequest& request, const Lumiq::Coord::CancellationToken& token) {
    // Returns the text itself, so the response is built only once the version is known. If the
    // resolver throws, no response is made and the exception reaches the caller.
    std::string edsdkVersion = versionResolver_->GetVersionAsync(token);
    // The fields are filled by position and most are strings, so swapping two would still compile.
    // After the empty message come branch, date, tag version, version, sha and SDK version.
    return std::make_shared<const CamServerVersionResponse>(CamServerVersionResponse::Fields{
        request.ClientId(), request.ClientSeqId(), LumiqServerApi::Abstraction::Enum::CmdResultType::Ok,
        std::string(), std::string(gitVersion_->Branch()), std::string(gitVersion_->Date()),
        std::string(gitVersion_->TagVersion()), std::string(gitVersion_->Version()),
        std::string(gitVersion_->Sha()), std::move(edsdkVersion)});
}

}  // namespace Lumiqhost::Command
