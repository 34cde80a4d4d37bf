#include "sdk/Canon/CanonExecutorThreadValidator.hpp"

#include "base/coord/ThreadRegistry.hpp"

namespace Lumiqhost::Canon {

bool CanonExecutorThreadValidator::IsExecutorThread() const noexcept {
    return Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId() ==
           executorThreadId_.load(std::memory_order_acquire);
}

bool CanonExecutorThreadValidator::TryClaimExecutorThread(std::int32_t threadId) noexcept {
    std::int32_t expected = kNoExecutorThread;
    executorThreadId_.compare_exchange_strong(expected, threadId, std::memory_order_acq_rel);
    return executorThreadId_.load(std::memory_order_acquire) == threadId;
}

}  // namespace Lumiqhost::Canon
