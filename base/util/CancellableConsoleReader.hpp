#pragma once
// Reads one console line in a way that a stop can end (the interactive console and the diagnostics
// front ends). A cancelled read takes nothing from the input: the line typed afterwards goes to the
// next read. Registered as one shared instance; one reader loop per input at a time.

#include <optional>
#include <string>

#include "base/coord/CancellationToken.hpp"
#include "base/util/TextLineReader.hpp"

namespace Lumiqhost::Utils {

class CancellableConsoleReader {
  public:
    // The next line without its line end, or none at the end of the input (immediately, every time).
    // Throws OperationCanceledException when the token is already cancelled or is cancelled while
    // waiting; a read failure propagates.
    std::optional<std::string> ReadLineAsync(TextLineReader& reader,
                                             const Lumiq::Coord::CancellationToken& token) const;
};

}  // namespace Lumiqhost::Utils
