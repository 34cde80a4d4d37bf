/*
 * Writes the shutdown answer and then triggers the application's stop through a scope guard, which
 * fixes the order of the two.
 */
#include "diagnostics/engine/Features/Meta/ShutdownDiagnosticsHandler.hpp"

#include <stdexcept>

#include "base/coord/ScopeExit.hpp"
#include "diagnostics/contract/results/ShutdownResult.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"

namespace Lumiqhost::Diagnostics::Features::Meta {

ShutdownDiagnosticsHandler::ShutdownDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : lifetime_(services.Lifetime) {
    // Checked here because the guard in ExecuteAsync dereferences the pointer without a test.
    if (!lifetime_) {
        throw std::invalid_argument("ShutdownDiagnosticsHandler needs the application lifetime.");
    }
}

void ShutdownDiagnosticsHandler::ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                              Protocol::IDiagnosticsResponseWriter& writer,
                                              const Lumiq::Coord::CancellationToken&) {
    // Declared before the write so that its destructor runs after it, on normal return and on an
    // exception alike. Calling StopApplication first could stop the host before the client has its
    // answer.
    const Lumiq::Coord::ScopeExit stop([this] { lifetime_->StopApplication(); });
    writer.WriteResponseAsync(request.Id().value_or(""),
                              std::make_shared<Contracts::Results::ShutdownResult>(true));
}

}  // namespace Lumiqhost::Diagnostics::Features::Meta
