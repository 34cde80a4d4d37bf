#include "base/host/SignalThread.hpp"

#include <pthread.h>

#include <csignal>
#include <string_view>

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

}  // namespace

void SignalThread::PrepareProcess() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    const sigset_t stopSignals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
}

SignalThread::SignalThread(std::shared_ptr<IHostApplicationLifetime> lifetime, Lumiq::Log::Logger logger)
    : lifetime_(std::move(lifetime)), logger_(std::move(logger)) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    // The thread is born with the signals blocked, so none can reach it before it waits for them.
    const sigset_t stopSignals = StopSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    thread_ = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

SignalThread::~SignalThread() {
    ending_.store(true);
    pthread_kill(thread_.native_handle(), SIGTERM);  // blocked there: it only ends the sigwait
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
