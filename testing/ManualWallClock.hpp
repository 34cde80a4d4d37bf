#pragma once
// A wall clock that tests move by hand, and local wall-clock instants.

#include <atomic>
#include <chrono>
#include <ctime>

namespace Lumiq::Testing {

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

}  // namespace Lumiq::Testing
