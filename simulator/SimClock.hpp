#pragma once
// The simulator's time in milliseconds: monotonic real time, or a manual clock that
// moves only when told (for exact tests). Not thread-safe; the simulator's lock guards it.
#include <chrono>
#include <cstdint>

namespace Lumiq::Sim {

class SimClock {
  public:
    SimClock() : start_(std::chrono::steady_clock::now()) {}

    void SetManual(bool manual) {
        manual_ = manual;
        manualMs_ = 0;
        start_ = std::chrono::steady_clock::now();
    }
    bool IsManual() const { return manual_; }
    // Moves a manual clock forward; a real clock ignores it.
    void Advance(std::int64_t ms) {
        if (manual_ && ms > 0) {
            manualMs_ += ms;
        }
    }
    std::int64_t NowMs() const {
        if (manual_) {
            return manualMs_;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     start_)
            .count();
    }

  private:
    bool manual_ = false;
    std::int64_t manualMs_ = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace Lumiq::Sim
