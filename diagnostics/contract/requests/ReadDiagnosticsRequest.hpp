#pragma once

#include <optional>
#include <string_view>

#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Requests {

// Reads one request text with the diagnostics codec. The JSON literal null gives
// no request (not a failure). Malformed JSON, trailing text, and members of the
// wrong kind (a number for "id", an array for the request) throw
// Lumiq::Json::JsonReadException, whose what() is the reader's own description.
// Checking that a method is present is the caller's job.
std::optional<DiagnosticsApiRequest> ReadDiagnosticsRequest(std::string_view text);

}  // namespace Lumiqhost::Diagnostics::Contracts::Requests
