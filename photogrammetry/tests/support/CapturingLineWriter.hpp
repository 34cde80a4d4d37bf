#pragma once
// A LineWriter for tests: keeps every line, lets a test wait for a line, and fails the writes
// that a predicate picks (as a closed standard output would).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "photogrammetry/LineWriter.hpp"

namespace Meshfold {

class CapturingLineWriter : public LineWriter {
  public:
    void writeLine(std::string_view text) override;

    // Writes for which `fails` returns true throw std::system_error (EPIPE) and are not kept.
    void FailWhen(std::function<bool(std::string_view)> fails);

    std::vector<std::string> Lines() const;

    // Waits until some line satisfies `matches`; false after `timeout`.
    bool WaitForLine(const std::function<bool(const std::string&)>& matches,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForLineStartingWith(std::string_view prefix,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::function<bool(std::string_view)> fails_;
};

}  // namespace Meshfold
