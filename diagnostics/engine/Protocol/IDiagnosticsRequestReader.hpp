#pragma once

#include <optional>

#include "base/coord/CancellationToken.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"

namespace Lumiqhost::Diagnostics::Protocol {

// The source of diagnostics requests of a front end. One reader loop at a time.
class IDiagnosticsRequestReader {
  public:
    virtual ~IDiagnosticsRequestReader() = default;

    // The next valid request (a non-empty method and a non-empty id), after answering every bad line
    // before it; none at the end of the input. Throws Lumiq::Coord::OperationCanceledException when
    // `token` is cancelled first or while waiting.
    virtual std::optional<Contracts::Requests::DiagnosticsApiRequest> ReadNextRequestAsync(
        const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Diagnostics::Protocol
