#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "diagnostics/engine/Repl/Dispatch/JsonLineReader.hpp"
#include "diagnostics/engine/Repl/Dispatch/ReplDispatchExecutor.hpp"
#include "diagnostics/engine/Repl/Output/IReplOutput.hpp"
#include "diagnostics/engine/Repl/Parsing/ReplCommandParser.hpp"

namespace Lumiqhost::Diagnostics::Repl::Dispatch {

// Plays a script file of requests, one line at a time, each dispatched to the end before the next:
// ".jsonl" (any case) holds one JSON request per line, read as run mode 3 reads standard input; ".repl"
// holds what an operator would type (command lines and JSON lines), where a meta command is only warned
// about with its line number. Blank and comment lines are skipped. A bad line never ends the script: the
// parser prints its error, the request reader answers JSON errors.
//
// What it reports on the REPL output: "[repl] error: script not found: <path>" (no file there, a folder
// counts as none), "[repl] error: unsupported script extension '<ext>' (expected .jsonl or .repl)",
// "[repl] error: cannot read script: <path>: <reason>" (the file exists but cannot be read, or is no
// regular file: "not a regular file"; the REPL goes on), and "[repl] script finished." after a script that
// ran, also when a stop ended it between two lines. A stop while a line is dispatched ends the run with
// OperationCanceledException and no finished line. Keeps no state between runs; the REPL's one flow.
class DiagnosticsScriptRunner {
  public:
    DiagnosticsScriptRunner(std::shared_ptr<ReplDispatchExecutor> dispatch,
                            std::shared_ptr<JsonLineReader> jsonLineReader,
                            std::shared_ptr<Parsing::ReplCommandParser> parser,
                            std::shared_ptr<Output::IReplOutput> output);

    void RunAsync(const std::string& path, const Lumiq::Coord::CancellationToken& token);

  private:
    void RunJsonlAsync(const std::vector<std::string>& lines, const Lumiq::Coord::CancellationToken& token);
    void RunReplAsync(const std::vector<std::string>& lines, const Lumiq::Coord::CancellationToken& token);

    const std::shared_ptr<ReplDispatchExecutor> dispatch_;
    const std::shared_ptr<JsonLineReader> jsonLineReader_;
    const std::shared_ptr<Parsing::ReplCommandParser> parser_;
    const std::shared_ptr<Output::IReplOutput> output_;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Dispatch
