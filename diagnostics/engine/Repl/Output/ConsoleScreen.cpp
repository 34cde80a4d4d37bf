#include "diagnostics/engine/Repl/Output/ConsoleScreen.hpp"

#include "base/log/ConsoleSink.hpp"

namespace Lumiqhost::Diagnostics::Repl::Output {

void ConsoleScreen::TryClear(int fd) noexcept {
    if (::isatty(fd) != 1) {
        return;
    }
    // A terminal that refuses the text stays as it is: clearing is best effort.
    Lumiq::Log::WriteToConsole(fd, "\x1b[H\x1b[2J\x1b[3J");
}

}  // namespace Lumiqhost::Diagnostics::Repl::Output
