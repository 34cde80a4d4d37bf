#pragma once
// The optional JSON-lines trace of every call, callback and contract violation
// (EDSDK_SIM_LOG). One object per line; lines are written whole and flushed.
// Not thread-safe; the simulator's lock guards it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Lumiq::Sim {

class SimCallLog {
  public:
    using Args = std::vector<std::pair<std::string_view, std::uint64_t>>;

    SimCallLog() = default;
    ~SimCallLog();
    SimCallLog(const SimCallLog&) = delete;
    SimCallLog& operator=(const SimCallLog&) = delete;

    // Opens (appending) the log file; an empty path closes it. False when it cannot be opened.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }

    void Call(std::int64_t timeMs, std::string_view fn, const Args& args, std::uint64_t result);
    void Callback(std::int64_t timeMs, std::string_view kind, const Args& args, std::uint32_t returned);
    void Violation(std::int64_t timeMs, std::string_view text);
    void Note(std::int64_t timeMs, std::string_view text);

  private:
    void WriteLine(const std::string& line);

    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace Lumiq::Sim
