/*
 * Checks that ConsoleScreen::TryClear sends its escape sequences to a terminal and nothing to a
 * pipe, using a pseudo-terminal whose master end reads back what was written.
 */
#include "diagnostics/engine/Repl/Output/ConsoleScreen.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Lumiqhost::Diagnostics::Repl::Output {
namespace {

// What is waiting on `fd` within a bound, as text ("" when nothing arrives).
std::string ReadAvailable(int fd) {
    std::string text;
    pollfd wait{fd, POLLIN, 0};
    // Waits up to 5 s for the first bytes, then just 200 ms for more, so text arriving in pieces
    // is joined without a long wait at the end.
    while (::poll(&wait, 1, text.empty() ? 5000 : 200) == 1 && (wait.revents & POLLIN) != 0) {
        char buffer[64];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

TEST(ConsoleScreenTest, ClearsATerminalWithHomeScreenAndScrollBack) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ConsoleScreen::TryClear(terminal);
    EXPECT_EQ(ReadAvailable(master), "\x1b[H\x1b[2J\x1b[3J");
    ::close(terminal);
    ::close(master);
}

TEST(ConsoleScreenTest, WritesNothingIntoAPipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ConsoleScreen::TryClear(fds[1]);
    ::close(fds[1]);
    char byte = 0;
    // With the write end closed, an empty pipe reads as end of file (0) instead of blocking; 1
    // would mean that a byte was written.
    EXPECT_EQ(::read(fds[0], &byte, 1), 0);
    ::close(fds[0]);
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Repl::Output
