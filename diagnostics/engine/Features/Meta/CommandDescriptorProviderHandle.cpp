/*
 * Keeps weak handler references until the first Get, which turns them into the provider under the
 * same mutex that SetHandlers takes.
 */
#include "diagnostics/engine/Features/Meta/CommandDescriptorProviderHandle.hpp"

#include <stdexcept>

namespace Lumiqhost::Diagnostics::Features::Meta {

void CommandDescriptorProviderHandle::SetHandlers(
    const std::vector<std::shared_ptr<IDiagnosticsHandler>>& handlers) {
    const std::lock_guard lock(mutex_);
    handlers_.assign(handlers.begin(), handlers.end());
    handlersSet_ = true;
}

const CommandDescriptorProvider& CommandDescriptorProviderHandle::Get() {
    const std::lock_guard lock(mutex_);
    if (!provider_) {
        if (!handlersSet_) {
            throw std::logic_error(
                "The diagnostics handlers were not handed to the command descriptor provider.");
        }
        // Strong references keep the handlers alive while the provider reads them. If one is gone,
        // the throw leaves provider_ and handlers_ unchanged.
        std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers;
        for (const auto& weak : handlers_) {
            auto handler = weak.lock();
            if (!handler) {
                throw std::logic_error(
                    "A diagnostics handler was destroyed before the command descriptors were made.");
            }
            handlers.push_back(std::move(handler));
        }
        provider_ = std::make_unique<const CommandDescriptorProvider>(handlers);
        handlers_.clear();
    }
    // The reference stays valid after the lock is released, because the provider lives as long as
    // this handle.
    return *provider_;
}

}  // namespace Lumiqhost::Diagnostics::Features::Meta
