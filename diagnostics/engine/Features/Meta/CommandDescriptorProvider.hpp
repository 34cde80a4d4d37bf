#pragma once

#include <memory>
#include <vector>

#include "diagnostics/contract/results/capabilities/CommandDescriptor.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::Features::Meta {

// The method list of "get_capabilities": one descriptor (name, parameter schema or none) per handler,
// ordered by method name in character-code order (stable for equal names), computed once at
// construction. Immutable afterwards; any thread. Holds no handler.
class CommandDescriptorProvider {
  public:
    explicit CommandDescriptorProvider(const std::vector<std::shared_ptr<IDiagnosticsHandler>>& handlers);

    const std::vector<Contracts::Results::Capabilities::CommandDescriptor>& Descriptors() const noexcept {
        return descriptors_;
    }

  private:
    std::vector<Contracts::Results::Capabilities::CommandDescriptor> descriptors_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Meta
