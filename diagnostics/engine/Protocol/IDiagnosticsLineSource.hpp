#pragma once

#include <optional>
#include <string>

#include "base/coord/CancellationToken.hpp"

namespace Lumiqhost::Diagnostics::Protocol {

// Where a request reader takes its lines from: standard input (ConsoleLineSource) or any other source,
// such as the lines of a script held in memory. One caller at a time.
class IDiagnosticsLineSource {
  public:
    virtual ~IDiagnosticsLineSource() = default;

    // The next line without its line end, or none at the end of the input. Throws
    // Lumiq::Coord::OperationCanceledException when `token` ends the wait, and
    // Lumiqhost::Utils::ConsoleLineTooLongException for a line over the source's limit (which it skips,
    // so the next call reads the line after it).
    virtual std::optional<std::string> ReadLineAsync(const Lumiq::Coord::CancellationToken& token) = 0;
};

}  // namespace Lumiqhost::Diagnostics::Protocol
