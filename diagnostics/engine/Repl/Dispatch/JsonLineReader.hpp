#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiqhost::Diagnostics::Repl::Dispatch {

// Reads one JSON line of the REPL or of a script exactly as run mode 3 reads a line of standard input:
// each call makes a new request reader over an in-memory source holding only that line, so a bad line
// is answered through the writer ("invalid_json", "invalid_request") and gives none, and a request
// without an id is answered under "unknown_1" every time. Synchronous (the line is in memory); the
// REPL's one flow. Throws OperationCanceledException when `token` is cancelled, and whatever the writer
// throws.
class JsonLineReader {
  public:
    explicit JsonLineReader(std::shared_ptr<Protocol::IDiagnosticsResponseWriter> writer);

    std::optional<Contracts::Requests::DiagnosticsApiRequest> ReadAsync(
        std::string_view line, const Lumiq::Coord::CancellationToken& token);

  private:
    const std::shared_ptr<Protocol::IDiagnosticsResponseWriter> writer_;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
