#pragma once

#include <memory>
#include <string_view>

#include "base/host/IHostApplicationLifetime.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {
struct DiagnosticsServices;
}  // namespace Lumiqhost::Diagnostics::DependencyInjection

namespace Lumiqhost::Diagnostics::Features::Meta {

// "shutdown": answers {"shuttingDown": true}, then asks the host to stop, also when the answer could
// not be written (that failure then goes on to the caller). Returns without waiting for the stop.
// Ignores parameters. Stateless; any thread.
class ShutdownDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    static constexpr std::string_view kMethodName = "shutdown";
    static constexpr std::string_view kNamespace = "Lumiqhost.Diagnostics.Features.Meta";

    explicit ShutdownDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);

    std::string_view MethodName() const override { return kMethodName; }
    std::string_view Namespace() const override { return kNamespace; }
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<Lumiq::Host::IHostApplicationLifetime> lifetime_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Meta
