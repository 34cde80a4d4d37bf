/*
 * Turns an answer, an event or an error into one JSON string and hands that string to the logger.
 * Each write method takes the same two steps in the same order: build and serialize the envelope
 * into a local, then log the finished text, so no partly written envelope can go out.
 */
#include "diagnostics/engine/Protocol/DiagnosticsResponseWriter.hpp"

#include <utility>

#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiEvent.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiResponse.hpp"
#include "diagnostics/contract/results/error/DiagnosticsApiErrorResponse.hpp"
#include "diagnostics/engine/Logging/LoggerApiExtensions.hpp"

namespace Lumiqhost::Diagnostics::Protocol {

namespace {

using Contracts::Json::DiagnosticsJsonContext;

}  // namespace

DiagnosticsResponseWriter::DiagnosticsResponseWriter(Lumiq::Log::Logger logger)
    : logger_(std::move(logger)) {}

void DiagnosticsResponseWriter::WriteResponseAsync(
    const std::string& id, std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiResult> result) {
    // The shared pointer is this call's own copy of the reference and is given away here, so
    // `result` must not be read after this statement.
    const std::string json = DiagnosticsJsonContext::Default().Serialize(
        Contracts::Results::Common::DiagnosticsApiResponse(id, std::move(result)));
    Logging::LoggerApiExtensions::LogApi(logger_, json);
}

void DiagnosticsResponseWriter::WriteEventAsync(
    const std::string& method, std::shared_ptr<const Contracts::Results::Common::IDiagnosticsApiData> data) {
    // An event is built from a method name and its data alone; no request id goes in, unlike the
    // other two envelopes.
    const std::string json = DiagnosticsJsonContext::Default().Serialize(
        Contracts::Results::Common::DiagnosticsApiEvent(method, std::move(data)));
    Logging::LoggerApiExtensions::LogApi(logger_, json);
}

void DiagnosticsResponseWriter::WriteErrorAsync(const std::string& id, const std::string& code,
                                                const std::string& message) {
    // Code and message form an inner error object that is passed beside the id.
    const std::string json =
        DiagnosticsJsonContext::Default().Serialize(Contracts::Results::Error::DiagnosticsApiErrorResponse(
            id, Contracts::Results::Error::DiagnosticsApiError(code, message)));
    Logging::LoggerApiExtensions::LogApi(logger_, json);
}

}  // namespace Lumiqhost::Diagnostics::Protocol
