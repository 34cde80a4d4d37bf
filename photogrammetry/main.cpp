// Meshfold: reads "create3DModel" and "cancel" requests, one JSON object per line, on standard
// input and writes replies and console lines on standard output. The process never ends by
// itself: after the command loop has stopped it stays alive until its host ends it. SIGTERM,
// SIGINT and SIGHUP end it after a clean-up: the main thread, the only one that takes them, stops
// the command loop (a start in progress undone, a running reconstruction cancelled and its staging
// folder removed), then ends the process by the same signal. The stand-in engine's step delay
// comes from MESHFOLD_STANDIN_STEP_MS; a refused value is reported on standard error, which
// carries nothing else, and the default is used.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "photogrammetry/BuildInfo.hpp"
#include "photogrammetry/CommandLoop.hpp"
#include "photogrammetry/LineWriter.hpp"
#include "photogrammetry/PhotogrammetryManager.hpp"
#include "photogrammetry/StandInEngine.hpp"

namespace {

// Longer than the manager's wait for an engine to end its stream, so that a start undone by the
// stop can still put the previous model back.
constexpr std::chrono::seconds kStopTimeout{20};

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

}  // namespace

int main() {
    // A host that stops reading makes writes fail instead of ending the process.
    ::signal(SIGPIPE, SIG_IGN);
    // Blocked before any thread exists, so every thread inherits the block and only the main
    // thread's sigwait receives them.
    const sigset_t stopSignals = StopSignals();
    ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Reported before the banner, so a host that has read the banner can see the refusal.
    Meshfold::StandInEngine::StepDelaySetting pace =
        Meshfold::StandInEngine::StepDelayFrom(std::getenv(Meshfold::StandInEngine::kStepDelayVariable));
    if (!pace.refusal.empty()) {
        std::fprintf(stderr, "%s\n", pace.refusal.c_str());
    }

    // Standard output is written unbuffered, one write(2) per line.
    static Meshfold::FdLineWriter out(STDOUT_FILENO);
    out.printLine(Meshfold::BannerLine());

    static Meshfold::StandInEngine engine(pace.delay);
    static Meshfold::PhotogrammetryManager manager(engine, out, Meshfold::PhotogrammetryManager::Options{});
    static Meshfold::CommandLoop loop(manager, out);
    manager.sweepAbandonedStagingFolders();

    std::thread commandLoop([] { loop.runCommandLoop(STDIN_FILENO); });
    commandLoop.detach();

    // The main thread only waits for a stop signal.
    int stopSignal = 0;
    while (::sigwait(&stopSignals, &stopSignal) != 0) {
    }
    loop.stop(kStopTimeout);  // past the bound the process ends all the same
    ::signal(stopSignal, SIG_DFL);
    ::pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
    ::raise(stopSignal);
    return 128 + stopSignal;
}
