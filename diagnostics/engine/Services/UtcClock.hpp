#pragma once

#include <chrono>
#include <functional>

namespace Lumiqhost::Diagnostics::Services {

// The wall clock of the diagnostics services that stamp or judge times in UTC; tests hand in a manual
// one. Must be callable from any thread.
using UtcClock = std::function<std::chrono::system_clock::time_point()>;

inline UtcClock SystemUtcClock() {
    return [] { return std::chrono::system_clock::now(); };
}

}  // namespace Lumiqhost::Diagnostics::Services
