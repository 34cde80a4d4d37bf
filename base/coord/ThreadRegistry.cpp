#include "base/coord/ThreadRegistry.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace Lumiq::Coord {

namespace {

std::atomic<std::int32_t> nextManagedId{1};
thread_local std::int32_t currentManagedId = 0;
thread_local std::string currentName;

// Static initialisation runs on the process main thread before main, so it takes id 1.
[[maybe_unused]] const std::int32_t mainThreadManagedId = ThreadRegistry::CurrentManagedThreadId();

}  // namespace

std::int32_t ThreadRegistry::CurrentManagedThreadId() noexcept {
    if (currentManagedId == 0) {
        currentManagedId = nextManagedId.fetch_add(1, std::memory_order_relaxed);
    }
    return currentManagedId;
}

bool ThreadRegistry::IsProcessMainThread() noexcept {
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

void ThreadRegistry::SetCurrentThreadName(std::string_view name) {
    currentName.assign(name);
    if (!IsProcessMainThread()) {
        ::pthread_setname_np(::pthread_self(), OsThreadName(name).c_str());
    }
}

std::string ThreadRegistry::CurrentThreadName() {
    return currentName;
}

std::string ThreadRegistry::OsThreadName(std::string_view name) {
    return std::string(name.substr(0, kMaxOsNameLength));
}

}  // namespace Lumiq::Coord
