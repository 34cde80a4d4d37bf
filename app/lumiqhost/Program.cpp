/*
 * Takes the process from its first call to its exit status. Main sets up signals, log and
 * terminate handler, runs the application, then flushes. Two results leave the run separately: the
 * process failure mark picks the status, and RunAsync's flag picks between returning and ending at
 * once.
 */
#include "app/lumiqhost/Program.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/lumiqhost/Logging/StructuredLoggingSetup.hpp"
#include "app/lumiqhost/LumiqServerApplication.hpp"
#include "app/lumiqhost/MainThreadId.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/host/ProcessFailureMark.hpp"
#include "base/host/SignalThread.hpp"
#include "base/log/ProcessLog.hpp"

namespace Lumiqhost {

int Program::Main(int argc, char** argv, Hosting::DiagnosticsModeRegistration diagnostics) {
    // A new thread inherits the signal mask of its creator, so this comes before any other thread
    // is started.
    Lumiq::Host::SignalThread::PrepareProcess();
    Logging::StructuredLoggingSetup::InstallStartupLog();
    std::set_terminate(&Program::OnUnhandledException);
    Lumiq::Coord::ThreadRegistry::SetCurrentThreadName("MainThread");
    RecordMainThreadId(Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId());

    Configuration::HostConfigurationSources sources;
    // Skips argv[0], the program name; with argc 0 both ends equal argv and the list stays empty.
    sources.commandLineArguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    sources.environmentVariables = Configuration::HostConfigurationBuilder::ProcessEnvironmentVariables();

    // Stays true when RunAsync throws, so that path ends by a normal return.
    bool allThreadsEnded = true;
    try {
        allThreadsEnded = LumiqServerApplication::RunAsync(sources, std::move(diagnostics));
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // A failed host run ends this way after it was logged; a stop that cancels the run is orderly.
    } catch (...) {
        Lumiq::Host::ProcessFailureMark::Set();
        Lumiq::Log::ProcessLog::ForContext(std::string(LumiqServerApplication::kSourceContext))
            .Critical(std::current_exception(), "Application terminated unexpectedly");
    }
    Lumiq::Log::ProcessLog::CloseAndFlush();
    // _exit below does not flush stdio buffers, so both streams are flushed by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    const int status = Lumiq::Host::ProcessFailureMark::IsSet() ? EXIT_FAILURE : EXIT_SUCCESS;
    if (!allThreadsEnded) {
        // A worker still runs: returning would destroy objects under it.
        ::_exit(status);
    }
    return status;
}

void Program::OnUnhandledException() noexcept {
    // The function is noexcept: an exception leaving it would call terminate again.
    try {
        Lumiq::Log::ProcessLog::ForContext().Critical(
            std::current_exception(), "Unhandled exception occurred. IsTerminating: {IsTerminating}", true);
        Lumiq::Log::ProcessLog::CloseAndFlush();
    } catch (...) {
        // Nothing more can be reported; the process ends below.
    }
    std::abort();
}

}  // namespace Lumiqhost
