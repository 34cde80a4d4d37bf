#pragma once

namespace Lumiqhost::Canon {

// Runs one logging call and drops a failure of the logging itself: the paths that use it (the watchdog's
// loop, the process abort) must go on whatever the log does. Any thread.
template <class Write>
void LogSafely(Write&& write) noexcept {
    try {
        write();
    } catch (...) {
        // Nothing can be reported when reporting is what failed; the caller's work goes on.
    }
}

}  // namespace Lumiqhost::Canon
