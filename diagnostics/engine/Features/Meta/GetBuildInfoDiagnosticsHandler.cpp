/*
 * Collects the build's version data and the SDK version into one result. The gathering sits in a
 * static method that takes its sources as arguments, so GetCapabilitiesDiagnosticsHandler can
 * report the same data without an instance of this handler.
 */
#include "diagnostics/engine/Features/Meta/GetBuildInfoDiagnosticsHandler.hpp"

#include <stdexcept>
#include <string>

#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"

namespace Lumiqhost::Diagnostics::Features::Meta {

GetBuildInfoDiagnosticsHandler::GetBuildInfoDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : gitVersion_(services.GitVersion), versionResolver_(services.VersionResolver) {
    // A missing service fails at construction, so ExecuteAsync can dereference both pointers
    // without a check.
    if (!gitVersion_ || !versionResolver_) {
        throw std::invalid_argument(
            "GetBuildInfoDiagnosticsHandler needs the build version and the SDK version.");
    }
}

Contracts::Results::Capabilities::BuildInfoResult GetBuildInfoDiagnosticsHandler::BuildInfo(
    const Utils::Git::IGitVersion& gitVersion, Utils::IEdsdkVersionResolver& versionResolver,
    const Lumiq::Coord::CancellationToken& token) {
    // The only step here that takes the token; a cancellation thrown from it ends the call before
    // a result is made.
    std::string edsdk = versionResolver.GetVersionAsync(token);
    return Contracts::Results::Capabilities::BuildInfoResult(
        std::string(gitVersion.Date()), std::string(gitVersion.Branch()), std::string(gitVersion.Commit()),
        std::string(gitVersion.Version()), std::move(edsdk));
}

void GetBuildInfoDiagnosticsHandler::ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                                  Protocol::IDiagnosticsResponseWriter& writer,
                                                  const Lumiq::Coord::CancellationToken& token) {
    // BuildInfo runs while the arguments are evaluated, before the writer is entered, so a
    // cancelled version lookup writes no answer.
    writer.WriteResponseAsync(request.Id().value_or(""),
                              std::make_shared<Contracts::Results::Capabilities::BuildInfoResult>(
                                  BuildInfo(*gitVersion_, *versionResolver_, token)));
}

}  // namespace Lumiqhost::Diagnostics::Features::Meta
