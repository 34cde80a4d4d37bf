/*
 * Reads one JSON line by running the ordinary request reader over a source that holds just that
 * line, so the checks and error answers are the same as for a stream.
 */
#include "diagnostics/engine/Repl/Dispatch/JsonLineReader.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include "diagnostics/engine/Protocol/DiagnosticsRequestReader.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsLineSource.hpp"

namespace Lumiqhost::Diagnostics::Repl::Dispatch {

namespace {

// One line, then the end of the input.
class SingleLineSource final : public Protocol::IDiagnosticsLineSource {
  public:
    explicit SingleLineSource(std::string line) : line_(std::move(line)) {}

    std::optional<std::string> ReadLineAsync(const Lumiq::Coord::CancellationToken& token) override {
        token.ThrowIfCancellationRequested();
        // Leaves the optional empty, so the next call reports the end of the input. A plain move
        // would leave it engaged, and the reader would be given another line.
        return std::exchange(line_, std::nullopt);
    }

  private:
    std::optional<std::string> line_;
};

}  // namespace

JsonLineReader::JsonLineReader(std::shared_ptr<Protocol::IDiagnosticsResponseWriter> writer)
    : writer_(std::move(writer)) {
    if (!writer_) {
        throw std::invalid_argument("writer");
    }
}

std::optional<Contracts::Requests::DiagnosticsApiRequest> JsonLineReader::ReadAsync(
    std::string_view line, const Lumiq::Coord::CancellationToken& token) {
    // A fresh reader for each call also means a fresh counter and start flag: the first invented
    // id is "unknown_1" every time.
    Protocol::DiagnosticsRequestReader reader(std::make_shared<SingleLineSource>(std::string(line)), writer_);
    return reader.ReadNextRequestAsync(token);
}

}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
