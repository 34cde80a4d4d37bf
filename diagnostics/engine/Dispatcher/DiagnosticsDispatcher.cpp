/*
 * Looks up a request's method in a name table and runs the matching handler, which writes its own
 * answer through the shared writer. Failures become error answers here, so one bad request does
 * not end the caller's loop. Exceptions from writing those error answers are not caught and reach
 * the caller.
 */
#include "diagnostics/engine/Dispatcher/DiagnosticsDispatcher.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"
#include "base/log/ExceptionText.hpp"

namespace Lumiqhost::Diagnostics::Dispatcher {

DiagnosticsDispatcher::DiagnosticsDispatcher(std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers,
                                             std::shared_ptr<Protocol::IDiagnosticsResponseWriter> writer,
                                             Lumiq::Log::Logger logger)
    : handlers_(std::move(handlers)), writer_(std::move(writer)), logger_(std::move(logger)) {
    if (!writer_) {
        throw std::invalid_argument("writer");
    }
    std::vector<std::string> duplicates;
    for (const auto& handler : handlers_) {
        if (!handler) {
            throw std::invalid_argument("handlers");
        }
        std::string name(handler->MethodName());
        // emplace keeps the first handler of a name and reports false for a later one. The find
        // lists a repeated name once: ping, shutdown, ping, ping gives just "ping" in the message.
        if (!methods_.emplace(name, handler).second &&
            std::find(duplicates.begin(), duplicates.end(), name) == duplicates.end()) {
            duplicates.push_back(std::move(name));
        }
    }
    if (!duplicates.empty()) {
        std::string message = "Duplicate diagnostics method names: ";
        for (std::size_t i = 0; i < duplicates.size(); ++i) {
            message += (i == 0 ? "" : ", ") + duplicates[i];
        }
        throw std::logic_error(message);
    }
}

void DiagnosticsDispatcher::DispatchAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                          const Lumiq::Coord::CancellationToken& token) {
    if (!request.Method() || request.Method()->empty()) {
        throw std::invalid_argument("request.Method");
    }
    const std::string& method = *request.Method();
    // A request without an id is still run; its error answers carry an empty id.
    const std::string id = request.Id().value_or("");
    const auto found = methods_.find(method);
    if (found == methods_.end()) {
        writer_->WriteErrorAsync(id, "unknown_method", "Unknown method '" + method + "'.");
        return;
    }
    try {
        found->second->ExecuteAsync(request, *writer_, token);
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // Only a cancellation that goes with this dispatch's own token is a stop and goes up to
        // the caller. Any other one, such as a handler's own time limit, is answered like a
        // failure so that the client is not left waiting.
        if (token.IsCancellationRequested()) {
            throw;
        }
        AnswerFailure(method, id, std::current_exception());
    } catch (...) {
        AnswerFailure(method, id, std::current_exception());
    }
}

void DiagnosticsDispatcher::AnswerFailure(const std::string& method, const std::string& id,
                                          const std::exception_ptr& failure) {
    // Logged before the answer is written, so the handler's failure is on record even when the
    // writer throws.
    logger_.Error(failure, "Diagnostics method '{Method}' failed", method);
    writer_->WriteErrorAsync(id, "internal_error", Lumiq::Log::ExceptionText::Describe(failure));
}

}  // namespace Lumiqhost::Diagnostics::Dispatcher
