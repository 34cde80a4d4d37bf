#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/Canon/ICanonExecutorThreadValidator.hpp"

namespace Lumiqhost::Canon {

// Holds the executor-thread id (a managed thread id; -1 while no executor thread exists). The process
// has one instance, shared by the queue and the executor worker, so the claim is process-wide.
class CanonExecutorThreadValidator final : public ICanonExecutorThreadValidator,
                                           public ICanonExecutorThreadValidatorSetter {
  public:
    static constexpr std::int32_t kNoExecutorThread = -1;

    bool IsExecutorThread() const noexcept override;
    bool TryClaimExecutorThread(std::int32_t threadId) noexcept override;

  private:
    std::atomic<std::int32_t> executorThreadId_{kNoExecutorThread};
};

}  // namespace Lumiqhost::Canon
