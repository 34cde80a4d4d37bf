#pragma once

#include <memory>
#include <string_view>

#include "base/util/Git/IGitVersion.hpp"
#include "diagnostics/contract/results/capabilities/BuildInfoResult.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {
struct DiagnosticsServices;
}  // namespace Lumiqhost::Diagnostics::DependencyInjection

namespace Lumiqhost::Diagnostics::Features::Meta {

// "get_build_info": the build's date (commit time), branch, short commit and version, and the SDK
// library's version text ("unknown" when it cannot be read). Ignores parameters. Stateless; any
// thread. The wait for the SDK version ends with Lumiq::Coord::OperationCanceledException when the
// request's token is cancelled.
class GetBuildInfoDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    static constexpr std::string_view kMethodName = "get_build_info";
    static constexpr std::string_view kNamespace = "Lumiqhost.Diagnostics.Features.Meta";

    explicit GetBuildInfoDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);

    // The build information as every diagnostics answer and the start-up line report it.
    static Contracts::Results::Capabilities::BuildInfoResult BuildInfo(
        const Utils::Git::IGitVersion& gitVersion, Utils::IEdsdkVersionResolver& versionResolver,
        const Lumiq::Coord::CancellationToken& token);

    std::string_view MethodName() const override { return kMethodName; }
    std::string_view Namespace() const override { return kNamespace; }
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<const Utils::Git::IGitVersion> gitVersion_;
    const std::shared_ptr<Utils::IEdsdkVersionResolver> versionResolver_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Meta
