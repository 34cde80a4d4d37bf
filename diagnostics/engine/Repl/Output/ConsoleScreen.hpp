#pragma once

#include <unistd.h>

namespace Lumiqhost::Diagnostics::Repl::Output {

// Clears the terminal for ":clear": cursor home, erase the screen, erase the scroll-back (ESC[H ESC[2J
// ESC[3J), as one write under the console's process-wide lock. Writes nothing when the descriptor is no
// terminal (a pipe, a file), and ignores a failed write. Any thread.
class ConsoleScreen {
  public:
    static void TryClear(int fd = STDOUT_FILENO) noexcept;
};

}  // namespace Lumiqhost::Diagnostics::Repl::Output
