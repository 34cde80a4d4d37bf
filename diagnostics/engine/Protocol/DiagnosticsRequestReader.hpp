#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "base/util/CancellableConsoleReader.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsLineSource.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsRequestReader.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiqhost::Diagnostics::Protocol {

// Reads request lines and hands on the valid requests; every bad line is answered through the writer
// and reading goes on:
//   - a UTF-8 byte-order mark at the very start of the input is no part of the first line;
//   - a blank line (only Unicode white space) is skipped without an answer;
//   - invalid UTF-8 is repaired (U+FFFD) before the line is read;
//   - a line that is not a request object, or is longer than kMaxLineBytes, is answered "invalid_json"
//     under an invented id (the JSON reader's description, or the limit);
//   - the literal null, or a missing, null or empty method, is answered "invalid_request" ("Request
//     must include a method.") under the request's id when it has one (an empty one included), else an
//     invented id;
//   - a valid request without an id, or with an empty one, gets an invented id.
// Invented ids are "unknown_" + 1, 2, ... for the life of the reader (an atomic counter).
//
// One reader loop at a time (the front end's worker, or a script runner on its own thread). A failure
// of the writer or a read failure of the source propagates; a cancellation of `token` throws
// Lumiq::Coord::OperationCanceledException and takes nothing from the input.
class DiagnosticsRequestReader final : public IDiagnosticsRequestReader {
  public:
    static constexpr std::size_t kMaxLineBytes = Utils::TextLineReader::kMaxLineBytes;

    // Over a file descriptor (standard input in the program), read through the console reader.
    DiagnosticsRequestReader(std::shared_ptr<IDiagnosticsResponseWriter> writer,
                             std::shared_ptr<Utils::CancellableConsoleReader> consoleReader,
                             int fd = STDIN_FILENO);
    // Over any line source.
    DiagnosticsRequestReader(std::shared_ptr<IDiagnosticsLineSource> source,
                             std::shared_ptr<IDiagnosticsResponseWriter> writer);

    std::optional<Contracts::Requests::DiagnosticsApiRequest> ReadNextRequestAsync(
        const Lumiq::Coord::CancellationToken& token) override;

    // "unknown_" + the next value of the counter.
    std::string NextUnknownId();

  private:
    // The request of one non-blank line, or none after answering it.
    std::optional<Contracts::Requests::DiagnosticsApiRequest> ReadLine(const std::string& line);
    void WriteLineTooLong();

    const std::shared_ptr<IDiagnosticsLineSource> source_;
    const std::shared_ptr<IDiagnosticsResponseWriter> writer_;
    std::atomic<bool> atStart_{true};  // no line read yet
    std::atomic<std::int32_t> unknownIdCounter_{0};
};

}  // namespace Lumiqhost::Diagnostics::Protocol
