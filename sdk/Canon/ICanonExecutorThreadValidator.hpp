#pragma once

#include <cstdint>

namespace Lumiqhost::Canon {

// Tells whether the current thread is the executor thread (the queue runs such calls inline).
class ICanonExecutorThreadValidator {
  public:
    virtual ~ICanonExecutorThreadValidator() = default;
    virtual bool IsExecutorThread() const noexcept = 0;
};

// Claims the executor thread: once per process, never released. True for the first thread that claims
// it and again for that same thread; false for any other thread afterwards.
class ICanonExecutorThreadValidatorSetter {
  public:
    virtual ~ICanonExecutorThreadValidatorSetter() = default;
    virtual bool TryClaimExecutorThread(std::int32_t threadId) noexcept = 0;
};

}  // namespace Lumiqhost::Canon
