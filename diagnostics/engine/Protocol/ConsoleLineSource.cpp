/*
 * Joins a shared console reader with a line reader bound to one descriptor; the line reader is a
 * member, so its state carries over from one read to the next.
 */
#include "diagnostics/engine/Protocol/ConsoleLineSource.hpp"

#include <stdexcept>
#include <utility>

namespace Lumiqhost::Diagnostics::Protocol {

ConsoleLineSource::ConsoleLineSource(std::shared_ptr<Utils::CancellableConsoleReader> consoleReader, int fd)
    : consoleReader_(std::move(consoleReader)), lines_(fd) {
    if (!consoleReader_) {
        throw std::invalid_argument("consoleReader");
    }
}

std::optional<std::string> ConsoleLineSource::ReadLineAsync(const Lumiq::Coord::CancellationToken& token) {
    return consoleReader_->ReadLineAsync(lines_, token);
}

}  // namespace Lumiqhost::Diagnostics::Protocol
