/*
 * Sorts a copy of the handler list by method name and turns it into descriptors, so the caller's
 * list keeps its order.
 */
#include "diagnostics/engine/Features/Meta/CommandDescriptorProvider.hpp"

#include <algorithm>

namespace Lumiqhost::Diagnostics::Features::Meta {

CommandDescriptorProvider::CommandDescriptorProvider(
    const std::vector<std::shared_ptr<IDiagnosticsHandler>>& handlers) {
    // Copies shared pointers only; they are released when the constructor ends, leaving just the
    // descriptors.
    std::vector<std::shared_ptr<IDiagnosticsHandler>> ordered = handlers;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->MethodName() < b->MethodName(); });
    descriptors_.reserve(ordered.size());
    for (const auto& handler : ordered) {
        descriptors_.emplace_back(std::string(handler->MethodName()), handler->ParameterSchema());
    }
}

}  // namespace Lumiqhost::Diagnostics::Features::Meta
