#pragma once

#include <string_view>

#include <unistd.h>

#include "diagnostics/engine/Repl/Output/IReplOutput.hpp"

namespace Lumiqhost::Diagnostics::Repl::Output {

// The REPL output over a file descriptor (standard output in the program, a pipe in tests): every call
// is one write under the console's process-wide lock (Lumiq::Log::ConsoleWriteMutex), the lock the log's
// console sink writes each line under, so REPL text and log lines never land inside one another. Nothing
// is buffered. Any thread. The descriptor is not owned; a failed descriptor loses the text.
class TextWriterReplOutput final : public IReplOutput {
  public:
    explicit TextWriterReplOutput(int fd = STDOUT_FILENO) : fd_(fd) {}

    void WriteLine(std::string_view text) override;
    void WriteLine() override;
    void Write(std::string_view text) override;

  private:
    const int fd_;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Output
