#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "diagnostics/contract/json/OrderedMap.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiqhost::Diagnostics {

// One diagnostics method. Each method is one singleton handler, called by the dispatcher for the
// requests whose method equals MethodName exactly; one request at a time per front end, but the REPL and
// tests may call from any thread, so a handler keeps no per-request state in members.
//
// ExecuteAsync answers by itself through `writer`: normally one response (or one error with the
// method's own code) under the request's id, possibly after events. It blocks until done; waits end
// with Lumiq::Coord::OperationCanceledException when `token` is cancelled. Any other exception is
// answered "internal_error" by the dispatcher.
//
// Namespace is the method's category as a namespace text ("Lumiqhost.Diagnostics.Features.Camera");
// the command catalogue groups the methods by its last segment.
class IDiagnosticsHandler {
  public:
    virtual ~IDiagnosticsHandler() = default;

    virtual std::string_view MethodName() const = 0;
    virtual std::string_view Namespace() const = 0;
    // Parameter name -> type text, in the handler's order; none for a method without parameters.
    virtual std::optional<Contracts::Json::OrderedMap<std::string>> ParameterSchema() const {
        return std::nullopt;
    }

    virtual void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                              Protocol::IDiagnosticsResponseWriter& writer,
                              const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Diagnostics
