#pragma once

#include <optional>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/engine/Repl/Dispatch/JsonLineReader.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandParser.hpp"

namespace Lumiqhost::Diagnostics::Repl::Dispatch {

// The request of a typed or ".repl" line that is no blank, comment or meta command: a line that begins
// with "{" and ends with "}" (once trimmed) is a JSON line, read as it was entered; any other is a
// command line, parsed trimmed. None after the reader or the parser has reported the problem.
class ReplRequestLine {
  public:
    static std::optional<Contracts::Requests::DiagnosticsApiRequest> Read(
        JsonLineReader& jsonLineReader, Parsing::ReplCommandParser& parser, std::string_view line,
        std::string_view trimmed, const Lumiq::Coord::CancellationToken& token) {
        if (trimmed.starts_with('{') && trimmed.ends_with('}')) {
            return jsonLineReader.ReadAsync(line, token);
        }
        return parser.Parse(trimmed);
    }
};

}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
