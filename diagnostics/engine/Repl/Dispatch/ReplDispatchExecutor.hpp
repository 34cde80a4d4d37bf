#pragma once

#include <memory>

#include "base/coord/CancellationToken.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/engine/Dispatcher/DiagnosticsDispatcher.hpp"
#include "diagnostics/engine/Repl/ReplState.hpp"

namespace Lumiqhost::Diagnostics::Repl::Dispatch {

// Hands each REPL request (typed or from a script) to the diagnostics dispatcher and keeps the session's
// figures: the dispatch in progress while it runs (the console formatter shows its time so far), then the
// last dispatch's id, method and elapsed time and one more command run, also when the dispatch fails. A
// failure of the dispatcher (the cancellation of `token` included) reaches the caller after that. The
// REPL's one flow only.
class ReplDispatchExecutor {
  public:
    ReplDispatchExecutor(std::shared_ptr<Dispatcher::DiagnosticsDispatcher> dispatcher,
                         std::shared_ptr<ReplState> state);

    void DispatchAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                       const Lumiq::Coord::CancellationToken& token);

  private:
    const std::shared_ptr<Dispatcher::DiagnosticsDispatcher> dispatcher_;
    const std::shared_ptr<ReplState> state_;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
