#pragma once

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiqhost::Diagnostics::Dispatcher {

// Runs one request by its method name (exact, case-sensitive) and turns what cannot be answered into
// error answers: an unknown name is "unknown_method" ("Unknown method '<name>'."), a handler failure is
// logged at Error ("Diagnostics method '{Method}' failed") and answered "internal_error" with the
// failure's full text (type, message, nested failures). A cancellation while the dispatch's own token is
// cancelled passes through unanswered.
//
// The method table is fixed at construction. Construction throws std::invalid_argument for a missing
// handler or writer, and std::logic_error "Duplicate diagnostics method names: " + the repeated names
// (", " between, in order of first occurrence). DispatchAsync throws std::invalid_argument
// "request.Method" for a request without a method. Immutable after construction: any thread, but the
// front ends call it for one request at a time.
class DiagnosticsDispatcher {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Diagnostics.Dispatcher.DiagnosticsDispatcher";

    DiagnosticsDispatcher(std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers,
                          std::shared_ptr<Protocol::IDiagnosticsResponseWriter> writer,
                          Lumiq::Log::Logger logger);

    void DispatchAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                       const Lumiq::Coord::CancellationToken& token);

    // In registration order.
    const std::vector<std::shared_ptr<IDiagnosticsHandler>>& Handlers() const noexcept { return handlers_; }

  private:
    void AnswerFailure(const std::string& method, const std::string& id, const std::exception_ptr& failure);

    const std::vector<std::shared_ptr<IDiagnosticsHandler>> handlers_;
    const std::shared_ptr<Protocol::IDiagnosticsResponseWriter> writer_;
    const Lumiq::Log::Logger logger_;
    std::map<std::string, std::shared_ptr<IDiagnosticsHandler>, std::less<>> methods_;
};

}  // namespace Lumiqhost::Diagnostics::Dispatcher
