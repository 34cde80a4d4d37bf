#pragma once

#include <memory>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "diagnostics/engine/Repl/Dispatch/JsonLineReader.hpp"
#include "diagnostics/engine/Repl/Dispatch/ReplDispatchExecutor.hpp"
#include "diagnostics/engine/Repl/MetaCommandExecutor.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandParser.hpp"

namespace Lumiqhost::Diagnostics::Repl {

// Handles one entered line completely, by its trimmed form: blank and comment lines do nothing, ":"
// lines are meta commands, "{...}" lines are JSON requests as in run mode 3, every other line is a
// command line; a request is dispatched to the end. Errors are printed or answered on the way; what
// passes to the caller is a cancellation of `token` and failures nobody absorbs. The REPL's one flow.
class ReplLineRouter {
  public:
    ReplLineRouter(std::shared_ptr<MetaCommandExecutor> metaCommands,
                   std::shared_ptr<Dispatch::JsonLineReader> jsonLineReader,
                   std::shared_ptr<Parsing::ReplCommandParser> parser,
                   std::shared_ptr<Dispatch::ReplDispatchExecutor> dispatch);

    void RouteAsync(std::string_view line, const Lumiq::Coord::CancellationToken& token);

  private:
    const std::shared_ptr<MetaCommandExecutor> metaCommands_;
    const std::shared_ptr<Dispatch::JsonLineReader> jsonLineReader_;
    const std::shared_ptr<Parsing::ReplCommandParser> parser_;
    const std::shared_ptr<Dispatch::ReplDispatchExecutor> dispatch_;
};

}  // namespace Lumiqhost::Diagnostics::Repl
