/*
 * Sends one entered line to at most one handler: the skip check comes first, then the meta
 * commands, then the reader whose request goes to the dispatch executor. The steps run one after
 * the other, and an exception from a handler passes straight through.
 */
#include "diagnostics/engine/Repl/ReplLineRouter.hpp"

#include <stdexcept>
#include <utility>

#include "base/text/UnicodeWhiteSpace.hpp"
#include "diagnostics/engine/Repl/Dispatch/ReplRequestLine.hpp"
#include "diagnostics/engine/Repl/ReplLineClassifier.hpp"

namespace Lumiqhost::Diagnostics::Repl {

ReplLineRouter::ReplLineRouter(std::shared_ptr<MetaCommandExecutor> metaCommands,
                               std::shared_ptr<Dispatch::JsonLineReader> jsonLineReader,
                               std::shared_ptr<Parsing::ReplCommandParser> parser,
                               std::shared_ptr<Dispatch::ReplDispatchExecutor> dispatch)
    : metaCommands_(std::move(metaCommands)),
      jsonLineReader_(std::move(jsonLineReader)),
      parser_(std::move(parser)),
      dispatch_(std::move(dispatch)) {
    // Tests the members, because the moves above have left the parameters empty.
    if (!metaCommands_ || !jsonLineReader_ || !parser_ || !dispatch_) {
        throw std::invalid_argument(
            "ReplLineRouter needs the meta commands, the JSON line reader, the parser and the dispatch "
            "executor.");
    }
}

void ReplLineRouter::RouteAsync(std::string_view line, const Lumiq::Coord::CancellationToken& token) {
    const std::string_view trimmed = Lumiq::Text::TrimUnicodeWhiteSpace(line);
    if (ReplLineClassifier::IsIgnorable(trimmed)) {
        return;
    }
    // Works on the trimmed text, so an indented meta command is still recognised; the colon stays
    // in what is passed on.
    if (trimmed.starts_with(':')) {
        metaCommands_->ExecuteAsync(trimmed, token);
        return;
    }
    // An empty result ends the line without a dispatch.
    if (const auto request =
            Dispatch::ReplRequestLine::Read(*jsonLineReader_, *parser_, trimmed, trimmed, token)) {
        dispatch_->DispatchAsync(*request, token);
    }
}

}  // namespace Lumiqhost::Diagnostics::Repl
