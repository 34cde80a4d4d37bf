#pragma once
// Helpers for the logging tests: a settable clock, local times, files read back.

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace Lumiqhost::Testing {

// A wall clock that stands still until the test moves it; safe from any thread.
class ManualWallClock {
  public:
    explicit ManualWallClock(std::chrono::system_clock::time_point start)
        : now_(start.time_since_epoch().count()) {}

    std::chrono::system_clock::time_point Now() const {
        return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(now_.load()));
    }
    void Set(std::chrono::system_clock::time_point when) { now_.store(when.time_since_epoch().count()); }
    void Advance(std::chrono::system_clock::duration delta) { now_.fetch_add(delta.count()); }

  private:
    std::atomic<std::chrono::system_clock::duration::rep> now_;
};

// The instant of a local wall-clock time in the machine's time zone.
inline std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                       int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::set<std::string> FileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace Lumiqhost::Testing
