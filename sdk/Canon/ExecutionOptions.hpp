#pragma once

#include <cstdint>

namespace Lumiqhost::Canon {

// Where a queued operation runs. Only the SDK start, the SDK stop and the clean-up after stopping ask
// for the process main thread; every other operation keeps the default, the executor thread.
struct ExecutionOptions {
    enum class RunThread : std::int32_t {
        ExecutorThread = 0,
        MainThread = 1,
    };

    RunThread RunOnThread = RunThread::ExecutorThread;

    friend bool operator==(const ExecutionOptions&, const ExecutionOptions&) = default;
};

}  // namespace Lumiqhost::Canon
