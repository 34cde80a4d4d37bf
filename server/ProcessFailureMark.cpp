/*
 * Keeps one process-wide flag that starts false and, once set, is never cleared here.
 */
#include "server/ProcessFailureMark.hpp"

namespace Lumiqhost {

std::atomic<bool> ProcessFailureMark::set_{false};

void ProcessFailureMark::Set() noexcept {
    // Release pairs with the acquire in IsSet: a thread that reads true also sees the setter's
    // earlier writes.
    set_.store(true, std::memory_order_release);
}

bool ProcessFailureMark::IsSet() noexcept {
    return set_.load(std::memory_order_acquire);
}

}  // namespace Lumiqhost
