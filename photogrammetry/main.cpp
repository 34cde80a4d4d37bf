// Meshfold: reads "create3DModel" and "cancel" requests, one JSON object per line, on standard
// input and writes replies and console lines on standard output. The process never ends by
// itself: after the command loop has stopped it stays alive until its host ends it. The stand-in
// engine's step delay comes from MESHFOLD_STANDIN_STEP_MS; a refused value is reported on
// standard error, which carries nothing else, and the default is used.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "photogrammetry/BuildInfo.hpp"
#include "photogrammetry/CommandLoop.hpp"
#include "photogrammetry/LineWriter.hpp"
#include "photogrammetry/PhotogrammetryManager.hpp"
#include "photogrammetry/StandInEngine.hpp"

int main() {
    // A host that stops reading makes writes fail instead of ending the process.
    ::signal(SIGPIPE, SIG_IGN);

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

    std::thread commandLoop([] { loop.runCommandLoop(STDIN_FILENO); });
    commandLoop.detach();

    // The main thread only waits, for ever.
    while (true) {
        ::pause();
    }
}
