#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "diagnostics/engine/Features/Meta/CommandDescriptorProvider.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::Features::Meta {

// The lazily made CommandDescriptorProvider: it needs every registered handler, "get_capabilities"
// included, so the handlers are handed over after they are made (SetHandlers, once, at registration)
// and the provider is made at the first Get, at most once even when two threads ask together. The
// handlers are held weakly until then, so a handler that holds this handle makes no ownership cycle.
// Get throws std::logic_error when no handlers were handed over or one of them is gone (their owner,
// the dispatcher, keeps them). Any thread.
class CommandDescriptorProviderHandle {
  public:
    void SetHandlers(const std::vector<std::shared_ptr<IDiagnosticsHandler>>& handlers);
    const CommandDescriptorProvider& Get();

  private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<IDiagnosticsHandler>> handlers_;   // guarded by mutex_
    bool handlersSet_ = false;                                   // guarded by mutex_
    std::unique_ptr<const CommandDescriptorProvider> provider_;  // guarded by mutex_; never replaced once set
};

}  // namespace Lumiqhost::Diagnostics::Features::Meta
