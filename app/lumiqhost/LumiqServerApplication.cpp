#include "app/lumiqhost/LumiqServerApplication.hpp"

#include <cstdio>
#include <exception>
#include <thread>

#include <unistd.h>

#include "app/lumiqhost/BuilderExtensions.hpp"
#include "base/coord/CancellationToken.hpp"
#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Completion.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/host/ProcessFailureMark.hpp"

namespace Lumiqhost {

namespace {

using Lumiq::Coord::CancellationToken;

// Time granted to the host thread beyond the host's own stop deadline: the stop deadline bounds the
// workers' stops, not the start that a stop may have to wait for.
constexpr auto kHostJoinGrace = std::chrono::seconds(5);

void WriteStoppingLine() {
    const std::string line = std::string(LumiqServerApplication::kStoppingLine) + "\n";
    std::fflush(stdout);
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written <= 0) {
            return;  // standard output is gone; the line is informational only
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace

bool LumiqServerApplication::RunAsync(const Configuration::HostConfigurationSources& sources,
                                      Hosting::DiagnosticsModeRegistration diagnostics) {
    Hosting::LumiqServerHostBuilder builder(sources);
    Logging::StructuredLoggingOptions logging;
    logging.diagnosticsConsoleFormatter = diagnostics.ConsoleFormatter;
    builder.SetDiagnostics(std::move(diagnostics));
    BuilderExtensions::AddStructuredLogging(builder, logging);
    BuilderExtensions::AddLumiqServer(builder);
    std::unique_ptr<Hosting::LumiqServerHost> host = builder.Build();
    auto& services = host->Services();
    const Lumiq::Log::Logger logger = services.LoggerFactory->CreateLogger(kSourceContext);

    services.MainLoop->CheckRunningOnMainThread(true);
    const auto lifetime = services.Lifetime;

    // The host run and its two continuations, on a thread of their own.
    Lumiq::Coord::Completion<bool> finished;  // true after a failed run
    std::thread hostThread([&host, &logger, lifetime, finished]() mutable {
        Lumiq::Coord::ThreadRegistry::SetCurrentThreadName("HostRun");
        bool failed = false;
        try {
            host->Host().RunAsync(CancellationToken::None());
        } catch (...) {
            failed = true;
            lifetime->StopApplication();
            Lumiq::Host::ProcessFailureMark::Set();
            logger.Critical(std::current_exception(), "Host terminated unexpectedly.");
        }
        if (!failed) {
            WriteStoppingLine();
        }
        finished.TrySetResult(failed);
    });

    services.MainLoop->RunMainLoop();

    bool failed = false;
    try {
        Lumiq::Coord::CancellationTokenSource deadline;
        deadline.CancelAfter(host->StopTimeout() + kHostJoinGrace);
        failed = finished.Wait(deadline.Token());
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // The host run outlived its deadline: a worker is stuck. Leave the host and its thread as they
        // are; destroying them now would pull objects from under running code.
        logger.Critical("The host did not stop within {TimeoutMs}ms; ending the process.",
                        std::chrono::duration_cast<std::chrono::milliseconds>(host->StopTimeout()).count());
        Lumiq::Host::ProcessFailureMark::Set();
        hostThread.detach();
        (void)host.release();
        return false;
    }
    hostThread.join();
    const bool allEnded = host->AllWorkersEnded();
    if (!allEnded) {
        (void)host.release();
        return false;
    }
    host.reset();
    if (failed) {
        throw Lumiq::Coord::OperationCanceledException();
    }
    return true;
}

}  // namespace Lumiqhost
