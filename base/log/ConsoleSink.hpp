#pragma once
// Writes each event, formatted, to a file descriptor (standard output by default) with one write per
// event under a lock shared by all console sinks of the process, so lines never interleave. Nothing is
// buffered: a line is on its way to the descriptor when Emit returns. No colours. A failing descriptor
// (closed, broken pipe) loses its lines silently. The sink does not own the descriptor. Without a
// formatter it uses the line template.

#include <memory>
#include <mutex>
#include <string_view>

#include <unistd.h>

#include "base/log/ILogEventFormatter.hpp"
#include "base/log/ILogEventSink.hpp"

namespace Lumiq::Log {

// The lock of every console write of the process: the console sinks hold it for each event, and other
// console text (a prompt, a screen clear) takes it too, so nothing lands inside a log line. Never
// destroyed, so a thread still writing during process exit finds it intact.
std::mutex& ConsoleWriteMutex();

// Writes all of `text` to `fd` in one go under ConsoleWriteMutex (retrying short writes and EINTR).
// False when the descriptor failed; what was not written is lost.
bool WriteToConsole(int fd, std::string_view text) noexcept;

class ConsoleSink final : public ILogEventSink {
  public:
    explicit ConsoleSink(std::shared_ptr<const ILogEventFormatter> formatter, int fd = STDOUT_FILENO);

    void Emit(const LogEvent& event) noexcept override;

  private:
    std::shared_ptr<const ILogEventFormatter> formatter_;
    int fd_;
};

}  // namespace Lumiq::Log
