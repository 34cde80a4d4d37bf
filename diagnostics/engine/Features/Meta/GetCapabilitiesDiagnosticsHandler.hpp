#pragma once

#include <memory>
#include <string_view>

#include "base/util/Git/IGitVersion.hpp"
#include "diagnostics/engine/Features/Meta/CommandDescriptorProviderHandle.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {
struct DiagnosticsServices;
}  // namespace Lumiqhost::Diagnostics::DependencyInjection

namespace Lumiqhost::Diagnostics::Features::Meta {

// "get_capabilities": version, build information, whether the camera-dependent methods can run now (an
// active entry, open or not), the default selection text and every method with its parameters, ordered
// by name (the descriptor provider, made at the first call). Ignores parameters. Any thread. The wait
// for the SDK version ends with Lumiq::Coord::OperationCanceledException when the request's token is
// cancelled.
class GetCapabilitiesDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    static constexpr std::string_view kMethodName = "get_capabilities";
    static constexpr std::string_view kNamespace = "Lumiqhost.Diagnostics.Features.Meta";
    static constexpr std::string_view kDefaultSelection = "first camera (index 0)";

    explicit GetCapabilitiesDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);

    std::string_view MethodName() const override { return kMethodName; }
    std::string_view Namespace() const override { return kNamespace; }
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<const Utils::Git::IGitVersion> gitVersion_;
    const std::shared_ptr<Utils::IEdsdkVersionResolver> versionResolver_;
    const std::shared_ptr<Services::DiagnosticsCameraState> cameraState_;
    const std::shared_ptr<CommandDescriptorProviderHandle> descriptors_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Meta
