/*
 * Checks the token first, then leaves the waiting and the line splitting to the given
 * TextLineReader.
 */
#include "base/util/CancellableConsoleReader.hpp"

namespace Lumiqhost::Utils {

std::optional<std::string> CancellableConsoleReader::ReadLineAsync(
    TextLineReader& reader, const Lumiq::Coord::CancellationToken& token) const {
    token.ThrowIfCancellationRequested();
    return reader.ReadLine(token);
}

}  // namespace Lumiqhost::Utils
