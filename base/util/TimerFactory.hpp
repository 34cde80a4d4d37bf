#pragma once
// The timer factory of the process: each timer is a ThreadTimer.

#include "base/util/ITimerFactory.hpp"

namespace Lumiqhost::Utils {

class TimerFactory final : public ITimerFactory {
  public:
    std::unique_ptr<ITimer> CreatePending(std::function<void()> callback) override;
};

}  // namespace Lumiqhost::Utils
