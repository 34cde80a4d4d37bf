/*
 * Answers with the system clock's current time and uses nothing else, so a reply shows that
 * requests are being handled.
 */
#include "diagnostics/engine/Features/Meta/PingDiagnosticsHandler.hpp"

#include <chrono>
#include <memory>

#include "diagnostics/contract/results/PingResult.hpp"

namespace Lumiqhost::Diagnostics::Features::Meta {

// The parameter is unnamed and unread, so the header's forward declaration of the services type is
// enough here.
PingDiagnosticsHandler::PingDiagnosticsHandler(const DependencyInjection::DiagnosticsServices&) {}

void PingDiagnosticsHandler::ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                          Protocol::IDiagnosticsResponseWriter& writer,
                                          const Lumiq::Coord::CancellationToken&) {
    writer.WriteResponseAsync(request.Id().value_or(""), std::make_shared<Contracts::Results::PingResult>(
                                                             std::chrono::system_clock::now()));
}

}  // namespace Lumiqhost::Diagnostics::Features::Meta
