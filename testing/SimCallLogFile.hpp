#pragma once
// Reading the simulator's JSON-lines call log (the file EDSDK_SIM_LOG names).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Lumiq::Testing {

// One line of the call log: the entry point of a call ("fn"), or the kind of a callback ("callback"),
// a violation ("violation") or a note ("note"), and the whole line.
struct SimCallLogLine {
    std::string Fn;
    std::string Callback;
    std::string Violation;
    std::string Line;
};

class SimCallLogFile {
  public:
    explicit SimCallLogFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const noexcept { return path_; }
    // Every complete line written so far; none when the file does not exist yet.
    std::vector<SimCallLogLine> Read() const;
    // The entry points called, in call order.
    std::vector<std::string> Calls() const;

  private:
    std::filesystem::path path_;
};

}  // namespace Lumiq::Testing
