#include "sdk/Canon/ProcessTerminator.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/log/ProcessLog.hpp"

namespace Lumiqhost::Canon {

void ProcessTerminator::Terminate(const std::string& reason) {
    // A log that cannot be flushed must not keep the process alive: the abort follows whatever happened.
    try {
        Lumiq::Log::ProcessLog::CloseAndFlush();
    } catch (...) {
        std::fputs("The log could not be flushed before the abort.\n", stderr);
    }
    std::fputs(reason.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace Lumiqhost::Canon
