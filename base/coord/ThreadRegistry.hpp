#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Lumiq::Coord {

// Per-thread identity for logs and thread checks.
//
// Every thread gets a small positive "managed id" the first time it asks; the process main thread is
// given its id while the program loads, so it always holds the first one (1). A thread's logical name
// (such as "CanonExecutorWorker") is kept in full for logs; the OS name is the first 15 characters of
// it (the kernel's limit). The process main thread keeps its OS name, so tools that list processes by
// name still see the program's name.
class ThreadRegistry {
  public:
    static std::int32_t CurrentManagedThreadId() noexcept;
    static bool IsProcessMainThread() noexcept;

    static void SetCurrentThreadName(std::string_view name);
    // The logical name, or an empty text when the thread was never named.
    static std::string CurrentThreadName();

    // The OS thread name that SetCurrentThreadName sets for a logical name.
    static std::string OsThreadName(std::string_view name);

    static constexpr std::size_t kMaxOsNameLength = 15;
};

}  // namespace Lumiq::Coord
