/*
 * Turns input lines into requests and answers the unusable ones itself. ReadNextRequestAsync loops
 * over the source, handling length, encoding and blank lines, and passes the rest to ReadLine,
 * which parses and checks them. A bad line costs one error answer and the loop goes on, so the
 * caller sees only requests that have a method and an id. The id counter and the start flag are
 * the state kept between calls.
 */
#include "diagnostics/engine/Protocol/DiagnosticsRequestReader.hpp"

#include <stdexcept>
#include <utility>

#include "base/json/JsonReader.hpp"
#include "base/text/ByteOrderMark.hpp"
#include "base/text/UnicodeWhiteSpace.hpp"
#include "base/text/Utf8.hpp"
#include "diagnostics/contract/requests/ReadDiagnosticsRequest.hpp"
#include "diagnostics/engine/Protocol/ConsoleLineSource.hpp"

namespace Lumiqhost::Diagnostics::Protocol {

namespace {

using Contracts::Requests::DiagnosticsApiRequest;

constexpr const char* kInvalidJson = "invalid_json";
constexpr const char* kInvalidRequest = "invalid_request";
constexpr const char* kMethodRequired = "Request must include a method.";

bool HasText(const std::optional<std::string>& text) {
    return text.has_value() && !text->empty();
}

}  // namespace

DiagnosticsRequestReader::DiagnosticsRequestReader(
    std::shared_ptr<IDiagnosticsResponseWriter> writer,
    std::shared_ptr<Utils::CancellableConsoleReader> consoleReader, int fd)
    : DiagnosticsRequestReader(std::make_shared<ConsoleLineSource>(std::move(consoleReader), fd),
                               std::move(writer)) {}

DiagnosticsRequestReader::DiagnosticsRequestReader(std::shared_ptr<IDiagnosticsLineSource> source,
                                                   std::shared_ptr<IDiagnosticsResponseWriter> writer)
    : source_(std::move(source)), writer_(std::move(writer)) {
    if (!source_) {
        throw std::invalid_argument("source");
    }
    if (!writer_) {
        throw std::invalid_argument("writer");
    }
}

// fetch_add returns the old value, so 1 is added to match the new count. Relaxed order is enough,
// as the ids only need to be distinct.
std::string DiagnosticsRequestReader::NextUnknownId() {
    return "unknown_" + std::to_string(unknownIdCounter_.fetch_add(1, std::memory_order_relaxed) + 1);
}

std::optional<DiagnosticsApiRequest> DiagnosticsRequestReader::ReadNextRequestAsync(
    const Lumiq::Coord::CancellationToken& token) {
    while (true) {
        token.ThrowIfCancellationRequested();
        std::optional<std::string> line;
        try {
            line = source_->ReadLineAsync(token);
        } catch (const Utils::ConsoleLineTooLongException&) {
            // The source skipped the line; answering it keeps the client's count of answers right.
            atStart_.store(false);
            WriteLineTooLong();
            continue;
        }
        // No line means the input has ended, which is the only case that returns nothing to the
        // caller.
        if (!line) {
            return std::nullopt;
        }
        // Only the first line can carry the byte order mark; exchange clears the flag in the same
        // step, and an overlong first line clears it too.
        if (atStart_.exchange(false)) {
            Lumiq::Text::DropUtf8ByteOrderMark(*line);
        }
        // Checks the limit here as well, for a source that returns a long line instead of
        // throwing; the mark dropped above does not count.
        if (line->size() > kMaxLineBytes) {
            WriteLineTooLong();
            continue;
        }
        // Repair comes before the blank test and the parser, so both work on valid UTF-8.
        const std::string text = Lumiq::Text::RepairUtf8(*line);
        if (Lumiq::Text::IsUnicodeBlank(text)) {
            continue;
        }
        // An empty result means ReadLine has already written the error, so the loop just takes the
        // next line.
        if (auto request = ReadLine(text)) {
            return request;
        }
    }
}

std::optional<DiagnosticsApiRequest> DiagnosticsRequestReader::ReadLine(const std::string& line) {
    std::optional<DiagnosticsApiRequest> request;
    try {
        request = Contracts::Requests::ReadDiagnosticsRequest(line);
    } catch (const Lumiq::Json::JsonReadException& e) {
        writer_->WriteErrorAsync(NextUnknownId(), kInvalidJson, e.what());
        return std::nullopt;
    }
    if (request && HasText(request->Method())) {
        if (HasText(request->Id())) {
            return request;
        }
        // A missing or empty id is replaced, so that the answers to this request still carry an id
        // to tell them apart.
        return DiagnosticsApiRequest(NextUnknownId(), request->Method(), request->Parameters());
    }
    const std::string id = request && request->Id() ? *request->Id() : NextUnknownId();
    writer_->WriteErrorAsync(id, kInvalidRequest, kMethodRequired);
    return std::nullopt;
}

void DiagnosticsRequestReader::WriteLineTooLong() {
    writer_->WriteErrorAsync(
        NextUnknownId(), kInvalidJson,
        "The request line is longer than the limit of " + std::to_string(kMaxLineBytes) + " bytes.");
}

}  // namespace Lumiqhost::Diagnostics::Protocol
