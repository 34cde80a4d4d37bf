#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testing/WaitUntil.hpp"

namespace Lumiq::Testing {

// Starts a built executable for a process-level test and talks to it as a user or a driving
// application would: lines to its standard input, lines read back from its standard output and
// standard error, signals, and its exit status.
//
// The child gets the test's environment plus the given variables (which win), the given working folder,
// default signal dispositions and an empty signal mask. Its three standard streams are sockets of
// ours, so writing to a child that has gone away fails with an exception instead of a SIGPIPE.
// Two reader threads collect the output lines (without the line end); a last line without one counts
// too. Every wait is bounded. The destructor kills the child by its pid (SIGKILL) if it has not been
// reaped, then reaps it and joins the readers: nothing is left running.
//
// Not shareable across threads except for the waits and readers of lines, which may run anywhere.
// Throws std::runtime_error (with the system's error text) when the child cannot be started or
// written to.
class ProcessRunner {
  public:
    enum class Stream { Stdout, Stderr };

    struct Options {
        std::filesystem::path Executable;
        std::vector<std::string> Arguments;
        std::vector<std::pair<std::string, std::string>> Environment;  // added to the test's own
        std::filesystem::path WorkingDirectory;                        // empty: the test's own
    };

    // How the child ended: an exit code, or the signal that killed it.
    struct ExitStatus {
        std::optional<int> Code;
        std::optional<int> Signal;
        bool ExitedWith(int code) const { return Code == code; }
        bool KilledBy(int signal) const { return Signal == signal; }
    };

    explicit ProcessRunner(Options options);
    ~ProcessRunner();
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    pid_t Pid() const noexcept { return pid_; }

    void Write(std::string_view text);
    void WriteLine(std::string_view line) { Write(std::string(line) + "\n"); }
    // The child then reads the end of its input.
    void CloseStdin();

    // The first line of the stream, after the one the previous wait on that stream returned, that
    // contains `substring` (or satisfies `predicate`); nullopt when the time-out ran out or the stream
    // ended first. A returned line is consumed: the next wait looks only at later lines.
    std::optional<std::string> WaitForLine(std::string_view substring,
                                           std::chrono::nanoseconds timeout = kWaitBound,
                                           Stream stream = Stream::Stdout);
    std::optional<std::string> WaitForLine(const std::function<bool(const std::string&)>& predicate,
                                           std::chrono::nanoseconds timeout = kWaitBound,
                                           Stream stream = Stream::Stdout);
    // Every line of the stream so far.
    std::vector<std::string> Lines(Stream stream = Stream::Stdout) const;

    void SendSignal(int signal);
    // Waits for the child to end and reaps it, then for its output to be read to the end; nullopt when it
    // is still running at the time-out.
    std::optional<ExitStatus> WaitForExit(std::chrono::nanoseconds timeout = kWaitBound);

  private:
    struct Output {
        std::vector<std::string> lines;  // guarded by mutex_
        std::size_t consumed = 0;        // guarded by mutex_: lines before this index were returned
        bool ended = false;              // guarded by mutex_
    };

    void ReadLines(int fd, Output& output);
    Output& OutputOf(Stream stream) { return stream == Stream::Stdout ? stdout_ : stderr_; }
    const Output& OutputOf(Stream stream) const { return stream == Stream::Stdout ? stdout_ : stderr_; }

    pid_t pid_ = -1;
    std::optional<ExitStatus> exit_;  // set once the child is reaped (by WaitForExit or the destructor)
    int stdin_ = -1;
    int stdoutRead_ = -1;
    int stderrRead_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Output stdout_;
    Output stderr_;
    std::thread stdoutReader_;
    std::thread stderrReader_;
};

}  // namespace Lumiq::Testing
