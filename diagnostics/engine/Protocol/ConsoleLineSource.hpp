#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/util/CancellableConsoleReader.hpp"
#include "base/util/TextLineReader.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsLineSource.hpp"

namespace Lumiqhost::Diagnostics::Protocol {

// The lines of a file descriptor (standard input in the program, a pipe in tests), read through the
// server's cancellable console reader, so a stop ends a pending read without losing input. The
// descriptor is not owned. One caller at a time; lines are limited to TextLineReader::kMaxLineBytes.
class ConsoleLineSource final : public IDiagnosticsLineSource {
  public:
    ConsoleLineSource(std::shared_ptr<Utils::CancellableConsoleReader> consoleReader, int fd);

    std::optional<std::string> ReadLineAsync(const Lumiq::Coord::CancellationToken& token) override;

  private:
    const std::shared_ptr<Utils::CancellableConsoleReader> consoleReader_;
    Utils::TextLineReader lines_;
};

}  // namespace Lumiqhost::Diagnostics::Protocol
