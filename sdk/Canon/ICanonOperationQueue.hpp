#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "base/coord/CancellationToken.hpp"
#include "sdk/Canon/CanonOperationContext.hpp"
#include "sdk/Canon/CanonOperationResult.hpp"
#include "sdk/Canon/ExecutionOptions.hpp"

namespace Lumiqhost::Canon {

// The one road to the camera SDK. Every call hands over a synchronous function that makes SDK calls
// and fills in its context; the call blocks until the function has run on the executor thread (or the
// process main thread) under the EDSDK lock, and returns its result.
//
// Rules for the function: capture by value or std::shared_ptr only (it may run after its caller gave
// up), never wait, never queue another operation. Exceptions it raises reach the caller unchanged.
// When the token fires first, the caller gets OperationCanceledException at once; an item not yet
// started is then skipped, a running one finishes and its verdict is dropped. An already cancelled
// token queues nothing. `operationName` names the calling operation method (log lines, the watchdog).
//
// Once the thread that would run the operation has ended (the executor, or the main loop for a
// main-thread operation), every form throws CanonOperationQueueClosedException, an
// OperationCanceledException whose Token() is that thread's stopping token, not the caller's: nothing
// is queued then. Main-thread operations still run while only the executor has ended.
class ICanonOperationQueue {
  public:
    virtual ~ICanonOperationQueue() = default;

    virtual CanonOperationResult<> ExecuteOperationAsync(
        std::function<bool(CanonOperationContext<>&)> canonAction,
        const Lumiq::Coord::CancellationToken& token, std::string_view operationName) = 0;

    // Throws ArgumentOutOfRangeException "Unsupported execution thread option." (parameter
    // "RunOnThread") for a thread value other than the two named ones; nothing is queued then.
    virtual CanonOperationResult<> ExecuteOperationAsync(
        std::function<bool(CanonOperationContext<>&)> canonAction, const ExecutionOptions& options,
        const Lumiq::Coord::CancellationToken& token, std::string_view operationName) = 0;

    // The typed form, always on the executor thread: call it as ExecuteOperationAsync<TData>(...). Every
    // success path of the function must set `Data`: a success without object data throws
    // std::logic_error "Result data is null on success message." to the caller.
    template <class TData>
    CanonOperationResult<TData> ExecuteOperationAsync(
        std::function<bool(CanonOperationContext<TData>&)> canonAction,
        const Lumiq::Coord::CancellationToken& token, std::string_view operationName) {
        auto context = std::make_shared<CanonOperationContext<TData>>();
        const bool verdict = ExecuteOperationInternalAsync(
            context,
            [canonAction = std::move(canonAction)](CanonOperationContext<>& untyped) {
                return canonAction(static_cast<CanonOperationContext<TData>&>(untyped));
            },
            ExecutionOptions{}, token, operationName);
        // The function has returned: nobody else touches the context any more.
        return CanonOperationResult<TData>(verdict, std::move(context->Message), context->EdsError,
                                           std::move(context->Data));
    }

  protected:
    // The common road of all forms: runs `operation` over `context` (a context of the caller's data
    // type, made by the caller) and returns the verdict once it has run.
    virtual bool ExecuteOperationInternalAsync(std::shared_ptr<CanonOperationContext<>> context,
                                               std::function<bool(CanonOperationContext<>&)> operation,
                                               const ExecutionOptions& options,
                                               const Lumiq::Coord::CancellationToken& token,
                                               std::string_view operationName) = 0;
};

}  // namespace Lumiqhost::Canon
