#include "diagnostics/contract/requests/ReadDiagnosticsRequest.hpp"

#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Requests {

std::optional<DiagnosticsApiRequest> ReadDiagnosticsRequest(std::string_view text) {
    return Json::DiagnosticsJsonContext::Default().Deserialize<std::optional<DiagnosticsApiRequest>>(text);
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Requests
