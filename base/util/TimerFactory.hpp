#pragma once
// The timer factory of the process: each timer is a ThreadTimer.

#include "base/coord/IMonotonicClock.hpp"
#include "base/util/ITimerFactory.hpp"

namespace Lumiqhost::Utils {

class TimerFactory final : public ITimerFactory {
  public:
    // `clock`: measures the timers' due times (tests pass a fake one that outlives the timers); the
    // steady clock when null.
    explicit TimerFactory(const Lumiq::Coord::IMonotonicClock* clock = nullptr) : clock_(clock) {}

    std::unique_ptr<ITimer> CreatePending(std::function<void()> callback) override;

  private:
    const Lumiq::Coord::IMonotonicClock* const clock_;
};

}  // namespace Lumiqhost::Utils
