/*
 * Gives each timer it creates the caller's callback and the clock pointer the factory holds.
 */
#include "base/util/TimerFactory.hpp"

#include "base/util/ThreadTimer.hpp"

namespace Lumiqhost::Utils {

std::unique_ptr<ITimer> TimerFactory::CreatePending(std::function<void()> callback) {
    return std::make_unique<ThreadTimer>(std::move(callback), clock_);
}

}  // namespace Lumiqhost::Utils
