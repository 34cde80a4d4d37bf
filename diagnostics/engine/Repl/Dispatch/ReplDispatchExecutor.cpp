/*
 * Brackets the dispatcher call between a begin and an end mark in the shared REPL state, with the
 * end mark in a scope guard so that it is set on return and on exception alike.
 */
#include "diagnostics/engine/Repl/Dispatch/ReplDispatchExecutor.hpp"

#include <stdexcept>
#include <utility>

#include "base/coord/ScopeExit.hpp"

namespace Lumiqhost::Diagnostics::Repl::Dispatch {

ReplDispatchExecutor::ReplDispatchExecutor(std::shared_ptr<Dispatcher::DiagnosticsDispatcher> dispatcher,
                                           std::shared_ptr<ReplState> state)
    : dispatcher_(std::move(dispatcher)), state_(std::move(state)) {
    if (!dispatcher_ || !state_) {
        throw std::invalid_argument("ReplDispatchExecutor needs the dispatcher and the REPL state.");
    }
}

void ReplDispatchExecutor::DispatchAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                         const Lumiq::Coord::CancellationToken& token) {
    state_->BeginDispatch();
    // Created only once BeginDispatch has returned, so a throw from there leaves no end mark
    // without a begin. The callback is noexcept: an exception other than bad_alloc out of
    // EndDispatch would end the process.
    Lumiq::Coord::ScopeExit recordDispatch([&]() noexcept {
        try {
            state_->EndDispatch(request.Id(), request.Method());
        } catch (const std::bad_alloc&) {
            // The figures of this one dispatch are lost; the dispatch's own outcome still reaches the caller.
        }
    });
    dispatcher_->DispatchAsync(request, token);
}

}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
