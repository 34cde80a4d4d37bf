#pragma once
// Makes timers for the event waiters' quiet period. Registered as one shared instance.

#include <functional>
#include <memory>

#include "base/util/ITimer.hpp"

namespace Lumiqhost::Utils {

class ITimerFactory {
  public:
    virtual ~ITimerFactory() = default;

    // A timer that does not run until its owner sets a due time; each tick calls `callback`.
    virtual std::unique_ptr<ITimer> CreatePending(std::function<void()> callback) = 0;
};

}  // namespace Lumiqhost::Utils
