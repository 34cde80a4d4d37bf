#pragma once

#include <string_view>

namespace Lumiqhost::Diagnostics::Repl::Output {

// The REPL's own text on the console: the prompt, the banner, what meta commands print and the "[repl]"
// lines of the parser and the script runner (answers to requests go through the log instead). Each call
// reaches the console whole, never split by a log line. Called from the REPL's one flow; an
// implementation may be called from any thread. Never throws: text that cannot be written is lost.
class IReplOutput {
  public:
    virtual ~IReplOutput() = default;

    // `text` and a line break.
    virtual void WriteLine(std::string_view text) = 0;
    // An empty line.
    virtual void WriteLine() = 0;
    // `text` without a line break, sent at once (the prompt).
    virtual void Write(std::string_view text) = 0;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Output
