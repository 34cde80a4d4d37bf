#pragma once

#include <string_view>

#include "diagnostics/engine/IDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {
struct DiagnosticsServices;
}  // namespace Lumiqhost::Diagnostics::DependencyInjection

namespace Lumiqhost::Diagnostics::Features::Meta {

// "ping": answers the current UTC time; needs no camera and no SDK, ignores parameters. Stateless; any
// thread. Only a failure of the writer leaves it.
class PingDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    static constexpr std::string_view kMethodName = "ping";
    static constexpr std::string_view kNamespace = "Lumiqhost.Diagnostics.Features.Meta";

    explicit PingDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);

    std::string_view MethodName() const override { return kMethodName; }
    std::string_view Namespace() const override { return kNamespace; }
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;
};

}  // namespace Lumiqhost::Diagnostics::Features::Meta
