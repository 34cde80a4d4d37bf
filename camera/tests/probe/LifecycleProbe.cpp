// A small Lumiqhost-shaped process for the lifecycle process tests: the main loop on the process main
// thread, a host running the executor, the watchdog and the SDK shutdown service (in that order), the
// real binding and the simulator, the process log on standard output.
//
//   LifecycleProbe hang <graceSeconds>   the SDK started, then a rescan whose camera-list call hangs
//   LifecycleProbe stop                  the SDK started and rescanned, then an ordinary host stop
//
// Settings: watchdog limit 1 s checked every 100 ms, shutdown limit 1 s; the sequence's own limits are
// short (0.5 s downloads, 0.2 s drain). The scenario (with its faults)
// comes from the LUMIQ_PROBE_SCENARIO environment variable.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/host/Host.hpp"
#include "base/log/ConsoleSink.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "base/log/ProcessLog.hpp"
#include "base/util/TimerFactory.hpp"
#include "camera/Canon/CanonSdkShutdownSequence.hpp"
#include "camera/Canon/CanonSdkShutdownService.hpp"
#include "camera/Canon/Events/CanonEventWaiterFactory.hpp"
#include "camera/Canon/Events/CanonEventWaiterNotifier.hpp"
#include "camera/Canon/Events/Download/CanonDownloadMonitor.hpp"
#include "camera/Canon/Operations/CanonRescanOperation.hpp"
#include "camera/Canon/Operations/CanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonInternalPropertyOperation.hpp"
#include "camera/Canon/Operations/Impl/CanonSessionOperation.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "sdk/Canon/CanonExecutorThreadValidator.hpp"
#include "sdk/Canon/CanonExecutorWorker.hpp"
#include "sdk/Canon/CanonInFlightOperationTracker.hpp"
#include "sdk/Canon/CanonOperationQueue.hpp"
#include "sdk/Canon/CanonProcessAbort.hpp"
#include "sdk/Canon/CanonWatchdogWorker.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Canon/ProcessTerminator.hpp"
#include "sdk/Canon/Threading/EdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/LockingStrategyFactory.hpp"
#include "sdk/EDSDKLib/EdsdkBinding.hpp"
#include "sdk/EDSDKLib/Utils/LibUsbResetHelper.hpp"
#include "sdk/EDSDKLib/Utils/Mac/MacEdsdkPlatformCleanup.hpp"
#include "sdk/Infrastructure/MainLoop/LumiqServerMainLoop.hpp"
#include "settings/Configuration/LumiqServerConfiguration.hpp"
#include "testing/SimulatorControl.hpp"

namespace {

using namespace Lumiqhost;
using Lumiq::Coord::CancellationToken;
using namespace std::chrono_literals;

// Fills the version logger parameter of the main loop and writes nothing, so the log on standard
// output gets no lines from it.
class SilentVersionLogger final : public Infrastructure::MainLoop::IVersionLogger {
  public:
    void LogVersionInformationAsync(const CancellationToken&) override {}
};

// Wires up the whole object graph by hand, then divides the work over three threads: the calling
// thread runs the main loop, hostThread starts and stops the host, and command drives the SDK.
// Returns 2 when no scenario can be loaded and 0 once both other threads are joined.
int Run(const std::string& mode, int graceSeconds) {
    // The pipeline has to be installed before the logger factory is made, because the factory is
    // built from ProcessLog::Current().
    Lumiq::Log::LogPipelineOptions logOptions;
    logOptions.sinks.push_back(std::make_shared<Lumiq::Log::ConsoleSink>(nullptr));
    Lumiq::Log::ProcessLog::Install(Lumiq::Log::LogPipeline::Create(std::move(logOptions)));
    const Lumiq::Log::LoggerFactory loggers(Lumiq::Log::ProcessLog::Current());

    auto configuration = std::make_shared<Configuration::LumiqServerConfiguration>();
    configuration->SetEdsdkWatchdogTimeoutSeconds(1);
    // The grace period is the one limit that comes from the command line; the watchdog and
    // shutdown limits beside it are fixed at 1 s.
    configuration->SetEdsdkWatchdogAbortGraceSeconds(graceSeconds);
    configuration->SetSdkShutdownTimeoutSeconds(1);

    const char* scenario = std::getenv("LUMIQ_PROBE_SCENARIO");
    Lumiq::Testing::SimulatorControl simulator;
    // The null test stands first so that LoadScenario is not called when the variable is unset.
    // This runs before any thread is started, so returning early leaves nothing to join.
    if (scenario == nullptr || simulator.LoadScenario(scenario) != 0) {
        std::fputs("probe: no scenario\n", stderr);
        return 2;
    }

    // Tracker, main loop and watchdog share this clock, so a start time noted by one can be
    // compared with the time read by another.
    const auto& clock = Lumiq::Coord::SystemMonotonicClock::Instance();
    auto lifetime = std::make_shared<Lumiq::Host::ApplicationLifetime>();
    auto lockingFactory = std::make_shared<Canon::Threading::LockingStrategyFactory>(
        std::make_shared<Canon::Threading::EdSdkThreadSynchronization>());
    auto tracker = std::make_shared<Canon::CanonInFlightOperationTracker>(clock);
    auto executorValidator = std::make_shared<Canon::CanonExecutorThreadValidator>();
    auto platform = std::make_shared<Canon::EdsdkPlatformInfo>();
    auto runState = std::make_shared<Canon::EdsdkRunState>();
    // The thread id is taken here and RunMainLoop is called further down in the same function.
    // Both must stay on one thread, or the loop would hold the id of a thread that does not run
    // it.
    auto mainLoop = std::make_shared<Infrastructure::MainLoop::LumiqServerMainLoop>(
        lifetime, lockingFactory, tracker, platform, runState, std::make_shared<SilentVersionLogger>(),
        loggers, Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId(), clock);
    // The main loop is passed twice because it fills two separate parameters of the queue.
    auto queue = std::make_shared<Canon::CanonOperationQueue>(executorValidator, mainLoop, mainLoop,
                                                              lockingFactory, tracker, loggers);
    auto executor = std::make_shared<Canon::CanonExecutorWorker>(
        queue, tracker, executorValidator, lockingFactory, lifetime, platform, runState, nullptr, loggers);
    EDSDKLib::Utils::LibUsbResetHelper libUsb(LUMIQ_FAKE_LIBUSB_NAME);
    auto platformCleanup = std::make_shared<EDSDKLib::Utils::Mac::MacEdsdkPlatformCleanup>(
        loggers.CreateLogger(EDSDKLib::Utils::Mac::MacEdsdkPlatformCleanup::kSourceContext),
        EDSDKLib::EdsdkBinding::Process(), libUsb);
    auto monitor = std::make_shared<Canon::Events::Download::CanonDownloadMonitor>(loggers);
    // The same 5 ms serves for all three lifecycle pauses, which keeps a probe run short.
    const std::chrono::milliseconds pause(5);
    auto lifecycle = std::make_shared<Canon::Operations::CanonSdkLifecycleOperation>(
        queue, platformCleanup, runState, monitor, *platform, loggers,
        Canon::Operations::CanonSdkLifecyclePauses{pause, pause, pause},
        [](const Lumiq::Log::Logger&) {});  // the machine's own camera daemon is left alone
    auto waiter = std::make_shared<Canon::Events::CanonEventWaiterNotifier>(
        std::make_shared<Canon::Events::CanonEventWaiterFactory>(std::make_shared<Utils::TimerFactory>(),
                                                                 loggers));
    auto session = std::make_shared<Canon::Operations::Impl::CanonSessionOperation>(
        queue, waiter,
        std::make_shared<Canon::Operations::Impl::CanonInternalPropertyOperation>(queue, loggers), runState,
        loggers, Canon::Operations::Impl::CanonSessionOperation::HiddenPropertyAccessCodes{},
        Canon::Operations::Impl::CanonSessionPauses(), [](const Lumiq::Log::Logger&) {});
    auto services = Canon::State::CameraModelServices::Create(lifecycle, session, loggers);
    auto store = std::make_shared<Canon::State::CanonStateStore>(loggers, runState);
    auto rescan = std::make_shared<Canon::Operations::CanonRescanOperation>(queue, services, loggers);
    auto sequence = std::make_shared<Canon::CanonSdkShutdownSequence>(
        lifecycle, store, runState, waiter, monitor, loggers,
        Canon::CanonSdkShutdownLimits{500ms, 200ms, 50ms});
    auto processAbort = std::make_shared<Canon::CanonProcessAbort>(
        std::make_shared<Canon::ProcessTerminator>(), lifetime, configuration, loggers);

    Lumiq::Host::Host host(lifetime, loggers.CreateLogger("Lumiq.Host.Host"), std::chrono::seconds(30));
    host.AddHostedService(executor);
    // With a limit of 1 s and a check every 100 ms, a hanging call is noticed about 1.0 to 1.1 s
    // after it began.
    host.AddHostedService(std::make_shared<Canon::CanonWatchdogWorker>(
        tracker, processAbort, configuration, loggers, clock, std::chrono::milliseconds(100)));
    host.AddHostedService(
        std::make_shared<Canon::CanonSdkShutdownService>(sequence, mainLoop, configuration, loggers));

    // Declared outside hostThread's lambda so that Run can join it. hostThread assigns it, and Run
    // touches it only after joining hostThread, so the two threads do not use the object at the
    // same time.
    std::thread command;
    std::thread hostThread([&] {
        host.StartAsync(CancellationToken::None());
        // Started after StartAsync has returned, so the hosted services have been started before
        // the first operation is queued. A thread of its own lets hostThread go on to wait for
        // shutdown even while the rescan hangs.
        command = std::thread([&] {
            lifecycle->EdsInitializeSdkAsync(CancellationToken::None());
            store->SetSdkInitialized(true);
            // Printed and flushed before the rescan, since the process may be ended while that
            // call hangs and text still in the buffer would be lost. A parent reading the pipe
            // also learns from it that the start-up succeeded.
            std::printf("probe: rescanning\n");
            std::fflush(stdout);
            const auto rescanned = rescan->RescanAsync(CancellationToken::None());
            // A failed rescan carries no result data, and the store then keeps the camera list it
            // had.
            if (rescanned.HasResultData()) {
                store->SetCameraList(rescanned.ResultData());
            }
            // In hang mode this thread asks for no stop. The host then waits until something else
            // ends the run; the abort object given to the watchdog holds both a process terminator
            // and this same lifetime.
            if (mode == "stop") {
                lifetime->StopApplication();
            }
        });
        // Returns once a stop is requested. StopAsync then runs here while the main loop is still
        // turning on the calling thread, which matters because the shutdown service was given that
        // loop to work with.
        host.WaitForShutdownAsync(CancellationToken::None());
        host.StopAsync(CancellationToken::None());
    });

    mainLoop->RunMainLoop();
    // This join must come before the next one: only after it is the assignment to command known to
    // be finished and visible here.
    hostThread.join();
    command.join();
    // Flushed last, when neither of the two threads started above can still add log lines.
    Lumiq::Log::ProcessLog::CloseAndFlush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Lumiq::Coord::ThreadRegistry::SetCurrentThreadName("main");
    const std::string mode = argc > 1 ? argv[1] : "";
    // A missing or non-numeric argument gives 0, so "hang" alone runs with no grace period.
    const int grace = argc > 2 ? std::atoi(argv[2]) : 0;
    // An unknown mode ends with status 2 before anything is built, the same status as a scenario
    // that cannot be loaded.
    if (mode != "hang" && mode != "stop") {
        std::fputs("usage: LifecycleProbe hang <graceSeconds> | stop\n", stderr);
        return 2;
    }
    return Run(mode, grace);
}
