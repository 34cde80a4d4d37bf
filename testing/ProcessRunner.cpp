/*
 * Starts a child program with its three standard streams connected to the parent and lets a test
 * write to it, wait for its lines, signal it and collect its exit. The constructor forks and
 * returns only once the exec has succeeded or throws with the reason. From then on one thread per
 * output stream splits the bytes into lines under a shared mutex and wakes the waiting callers.
 * The exit status, once collected, is remembered, and signalling, waiting and destruction all look
 * at it before they touch the process id.
 */
#include "testing/ProcessRunner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <stdexcept>

extern char** environ;

namespace Lumiq::Testing {

namespace {

std::runtime_error SystemError(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

// A connected pair of stream sockets, neither inherited by other children.
std::pair<int, int> SocketPair() {
    int ends[2];
    // Sockets instead of pipes, because the code below relies on send with MSG_NOSIGNAL and on
    // shutdown, which pipes do not offer.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw SystemError("socketpair", errno);
    }
    return {ends[0], ends[1]};
}

// Keyed by name, so an extra entry replaces an inherited one instead of standing beside it:
// PATH=/bin with the extra pair PATH and /opt gives the single text PATH=/opt.
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::map<std::string, std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        entries[text.substr(0, text.find('='))] = text;
    }
    for (const auto& [name, value] : extra) {
        entries[name] = name + "=" + value;
    }
    std::vector<std::string> result;
    result.reserve(entries.size());
    for (auto& [name, text] : entries) {
        result.push_back(std::move(text));
    }
    return result;
}

// The pointers lead into the given strings, which must therefore outlive them and stay unchanged.
// The closing null is the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Fills one of the two fields: a child that returns 3 gives Code 3, one ended by SIGKILL gives
// Signal 9.
ProcessRunner::ExitStatus StatusOf(int status) {
    ProcessRunner::ExitStatus result;
    if (WIFEXITED(status)) {
        result.Code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Signal = WTERMSIG(status);
    }
    return result;
}

// In the child, between fork and exec: only async-signal-safe calls. Never returns.
[[noreturn]] void BecomeChild(int input, int output, int error, int report, const char* folder, char** argv,
                              char** envp) {
    // The originals close at the exec, but the copies dup2 makes do not carry that flag, so the
    // new program keeps just these three.
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(error, STDERR_FILENO) < 0 || (folder != nullptr && ::chdir(folder) != 0)) {
        const int failure = errno;
        [[maybe_unused]] ssize_t written = ::write(report, &failure, sizeof failure);
        ::_exit(127);
    }
    struct sigaction standard {};
    // Ignored signals and the signal mask survive an exec. Both are reset so that the child reacts
    // to signals normally, whatever the test program has set.
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv, envp);
    // Reached only when execve failed; the error number goes to the parent through the report
    // pipe.
    const int failure = errno;
    [[maybe_unused]] ssize_t written = ::write(report, &failure, sizeof failure);
    ::_exit(127);
}

}  // namespace

ProcessRunner::ProcessRunner(Options options) {
    // Argument, environment and folder texts are all built before the fork, as the child must not
    // allocate memory.
    std::vector<std::string> arguments{options.Executable.string()};
    arguments.insert(arguments.end(), options.Arguments.begin(), options.Arguments.end());
    std::vector<std::string> environment = ChildEnvironment(options.Environment);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    const std::string folder = options.WorkingDirectory.string();

    const auto [input, childInput] = SocketPair();
    const auto [output, childOutput] = SocketPair();
    const auto [error, childError] = SocketPair();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        throw SystemError("pipe2", errno);
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        BecomeChild(childInput, childOutput, childError, report[1], folder.empty() ? nullptr : folder.c_str(),
                    argv.data(), envp.data());
    }
    // Saved before the closes below, which may change errno.
    const int forkError = errno;
    // The parent must drop its copies of the child's ends. With its own report[1] still open, the
    // read below would never see the end of the pipe after a successful exec.
    for (int childEnd : {childInput, childOutput, childError, report[1]}) {
        ::close(childEnd);
    }
    stdin_ = input;
    stdoutRead_ = output;
    stderrRead_ = error;
    if (pid_ < 0) {
        ::close(report[0]);
        for (int ours : {stdin_, stdoutRead_, stderrRead_}) {
            ::close(ours);
        }
        throw SystemError("fork", forkError);
    }
    int startError = 0;
    // Blocks until the exec closes the pipe, giving 0 bytes, or the child reports an error. A
    // missing executable sends ENOENT as one int, and the constructor throws.
    const ssize_t reported = ::read(report[0], &startError, sizeof startError);  // closed by the exec
    ::close(report[0]);
    if (reported == static_cast<ssize_t>(sizeof startError)) {
        // Collects the failed child so that no zombie stays. The destructor does not run after a
        // throwing constructor, hence the closes by hand.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        for (int ours : {stdin_, stdoutRead_, stderrRead_}) {
            ::close(ours);
        }
        throw SystemError("Cannot start " + options.Executable.string(), startError);
    }
    // Started after the throwing start checks, since destroying a std::thread that is still
    // joinable terminates the program.
    stdoutReader_ = std::thread([this] { ReadLines(stdoutRead_, stdout_); });
    stderrReader_ = std::thread([this] { ReadLines(stderrRead_, stderr_); });
}

ProcessRunner::~ProcessRunner() {
    // Once the child has been collected its process id may belong to another process, so it is
    // killed only while no exit is known.
    if (!exit_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // The child is gone; a grandchild may still hold its ends, so end the readers from our side.
    for (int ours : {stdoutRead_, stderrRead_}) {
        ::shutdown(ours, SHUT_RDWR);
    }
    stdoutReader_.join();
    stderrReader_.join();
    // Closed after the joins, so that no reader can still use a descriptor number the system has
    // given out again.
    for (int ours : {stdin_, stdoutRead_, stderrRead_}) {
        if (ours >= 0) {
            ::close(ours);
        }
    }
}

void ProcessRunner::ReadLines(int fd, Output& output) {
    std::string partial;
    char buffer[4096];
    while (true) {
        // Received outside the lock, so a silent child does not block callers that look at the
        // lines.
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard lock(mutex_);
        if (got <= 0) {
            // Text without a final newline still counts as a line once the stream ends.
            if (!partial.empty()) {
                output.lines.push_back(std::move(partial));
            }
            output.ended = true;
            changed_.notify_all();
            return;
        }
        partial.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        // Takes out each complete line and keeps the rest: "ab\ncd" stores "ab" and leaves "cd"
        // for the next bytes.
        while ((end = partial.find('\n')) != std::string::npos) {
            output.lines.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
        }
        changed_.notify_all();
    }
}

void ProcessRunner::Write(std::string_view text) {
    if (stdin_ < 0) {
        throw std::runtime_error("The child's standard input is closed");
    }
    while (!text.empty()) {
        // A child that has gone leads to an exception here, not to a SIGPIPE in the test program.
        const ssize_t sent = ::send(stdin_, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SystemError("Writing to the child's standard input", errno);
        }
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// The child reads the end of its input after this, provided no other process holds that end.
// Repeating it is harmless, but a later Write throws.
void ProcessRunner::CloseStdin() {
    if (stdin_ >= 0) {
        ::close(stdin_);
        stdin_ = -1;
    }
}

std::optional<std::string> ProcessRunner::WaitForLine(std::string_view substring,
                                                      std::chrono::nanoseconds timeout, Stream stream) {
    return WaitForLine(
        [substring](const std::string& line) { return line.find(substring) != std::string::npos; }, timeout,
        stream);
}

// Each stream remembers how far it has been searched. With lines a, b, c, finding b moves the mark
// to 2 and the next call starts at c; a search without a match leaves it where it was. The
// predicate runs with the mutex held, so it must not call methods that lock it, such as Lines.
std::optional<std::string> ProcessRunner::WaitForLine(
    const std::function<bool(const std::string&)>& predicate, std::chrono::nanoseconds timeout,
    Stream stream) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Output& output = OutputOf(stream);
    std::unique_lock lock(mutex_);
    std::size_t next = output.consumed;
    while (true) {
        for (; next < output.lines.size(); ++next) {
            if (predicate(output.lines[next])) {
                output.consumed = next + 1;
                return output.lines[next];
            }
        }
        if (output.ended || changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            // Lines may have arrived just as the wait ran out; they are still examined before the
            // search gives up.
            if (next == output.lines.size()) {
                return std::nullopt;
            }
        }
    }
}

std::vector<std::string> ProcessRunner::Lines(Stream stream) const {
    std::lock_guard lock(mutex_);
    return OutputOf(stream).lines;
}

// Refused after the exit was collected, because the id could by then name another process.
void ProcessRunner::SendSignal(int signal) {
    if (exit_) {
        throw std::runtime_error("The child has already ended");
    }
    if (::kill(pid_, signal) != 0) {
        throw SystemError("kill", errno);
    }
}

// A child can be collected only once, so later calls return the stored status. An empty result
// means it was still running when the time ran out, and the call may be repeated.
std::optional<ProcessRunner::ExitStatus> ProcessRunner::WaitForExit(std::chrono::nanoseconds timeout) {
    if (exit_) {
        return exit_;
    }
    int status = 0;
    const bool ended = WaitUntil(
        [&] {
            // WNOHANG returns 0 while the child runs, which keeps the polling going; an
            // interrupted call is simply tried again.
            const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
            return reaped == pid_ || (reaped < 0 && errno != EINTR);
        },
        timeout);
    if (!ended) {
        return std::nullopt;
    }
    exit_ = StatusOf(status);
    // The child is gone, but its last output may still be on its way through the readers: let them
    // reach the end of both streams (bounded, in case something else holds the streams open).
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kWaitBound, [this] { return stdout_.ended && stderr_.ended; });
    return exit_;
}

}  // namespace Lumiq::Testing
