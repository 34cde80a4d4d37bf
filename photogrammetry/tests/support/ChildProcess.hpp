#pragma once
// A program started for a test with pipes on its standard input, output and error. Every read
// is bounded by a deadline; the destructor always ends the process (SIGKILL by its id) and
// reaps it.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Meshfold::Testing {

class ChildProcess {
  public:
    // Starts `program` with this process's environment, where `environment` entries ("NAME=value")
    // are added or replace those of the same name.
    ChildProcess(const std::string& program, const std::vector<std::string>& environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    void WriteInput(const std::string& bytes);
    void CloseInput();

    // The next standard-output line (without its line feed), or nothing once `timeout` has passed
    // or the output has ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

    // All that was written to standard error so far (waits at most `timeout` for more).
    std::string ReadError(std::chrono::milliseconds timeout);

    // True while the process has not ended.
    bool Running();

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::string outputBuffer_;
    bool reaped_ = false;
};

}  // namespace Meshfold::Testing
