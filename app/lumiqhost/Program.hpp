#pragma once

#include <string_view>

#include "app/lumiqhost/Hosting/DiagnosticsModeRegistration.hpp"

namespace Lumiqhost {

// The process entry of Lumiqhost. Main prepares the process (signals blocked for the signal thread,
// SIGPIPE ignored, the start-up log on standard error, the last-chance exception report), marks the
// process main thread and runs the application on it. Whatever happens, the log is flushed before the
// process ends. The exit status is 1 when the run ended because of a failure, else 0.
class Program {
  public:
    static int Main(int argc, char** argv, Hosting::DiagnosticsModeRegistration diagnostics = {});

    // The terminate handler: a Fatal line "Unhandled exception occurred. IsTerminating: True" with the
    // exception in flight, a flush, then the process aborts.
    [[noreturn]] static void OnUnhandledException() noexcept;
};

}  // namespace Lumiqhost
