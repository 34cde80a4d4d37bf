#pragma once
// What /proc tells about a running process: the CPU time it has used and the names of its threads.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace Lumiq::Testing {

struct ProcessStats {
    // User plus system time of every thread of the process so far. Throws std::runtime_error when the
    // process's stat cannot be read.
    static std::chrono::nanoseconds CpuTime(pid_t pid);
    // The names of the process's threads (at most 15 bytes each, as the kernel keeps them); threads that
    // end while the list is read may be missing.
    static std::vector<std::string> ThreadNames(pid_t pid);
    // The scheduler states ('R' running or runnable, 'S' asleep, ...) of the process's threads named
    // `name`; threads that end while the list is read may be missing.
    static std::vector<char> ThreadStates(pid_t pid, const std::string& name);
};

}  // namespace Lumiq::Testing
