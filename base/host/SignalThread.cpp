#include "base/host/SignalThread.hpp"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <string_view>
#include <system_error>

#include "base/coord/ScopeExit.hpp"
#include "base/coord/ThreadRegistry.hpp"

namespace Lumiq::Host {

namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

std::string_view SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "signal";
    }
}

void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "sigaction(SIGPIPE)");
    }
}

// pthread_sigmask returns its error instead of setting errno.
void SetSignalMask(int how, const sigset_t* set, sigset_t* previous) {
    if (const int result = pthread_sigmask(how, set, previous); result != 0) {
        throw std::system_error(result, std::generic_category(), "pthread_sigmask");
    }
}

}  // namespace

void SignalThread::PrepareProcess() {
    IgnoreBrokenPipes();
    const sigset_t stopSignals = StopSignals();
    SetSignalMask(SIG_BLOCK, &stopSignals, nullptr);
}

SignalThread::SignalThread(std::shared_ptr<IHostApplicationLifetime> lifetime, Lumiq::Log::Logger logger)
    : lifetime_(std::move(lifetime)), logger_(std::move(logger)) {
    IgnoreBrokenPipes();
    // The thread is born with the signals blocked, so none can reach it before it waits for them.
    const sigset_t stopSignals = StopSignals();
    sigset_t previous;
    SetSignalMask(SIG_BLOCK, &stopSignals, &previous);
    const Lumiq::Coord::ScopeExit restore([&previous] { pthread_sigmask(SIG_SETMASK, &previous, nullptr); });
    thread_ = std::thread([this] { Run(); });
}

SignalThread::~SignalThread() {
    ending_.store(true);
    // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread): blocked there, it only ends the sigwait
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

void SignalThread::Run() {
    Lumiq::Coord::ThreadRegistry::SetCurrentThreadName("SignalThread");
    const sigset_t stopSignals = StopSignals();
    while (true) {
        int signal = 0;
        if (sigwait(&stopSignals, &signal) != 0) {
            continue;
        }
        if (ending_.load()) {
            return;
        }
        logger_.Information("Received {Signal}; stopping the application.", SignalName(signal));
        lifetime_->StopApplication();
    }
}

}  // namespace Lumiq::Host
