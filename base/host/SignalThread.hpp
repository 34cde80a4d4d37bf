#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "base/host/IHostApplicationLifetime.hpp"
#include "base/log/Logger.hpp"

namespace Lumiq::Host {

// Turns SIGINT and SIGTERM into a stop request. A thread of its own ("SignalThread") waits for them
// with sigwait, so no code runs in a signal handler.
//
// Call PrepareProcess first thing in main, before any other thread exists: it blocks the two signals
// in the calling thread, so every thread made afterwards inherits the block and only this thread
// receives them, and it ignores SIGPIPE process-wide (a write to a closed socket then fails with
// EPIPE instead of killing the process). Destroying the SignalThread ends and joins its thread.
//
// PrepareProcess and the constructor throw std::system_error with the system's error text when
// sigaction or pthread_sigmask fails (and the constructor when its thread cannot be started); the
// caller's signal mask is left as it was.
class SignalThread {
  public:
    static void PrepareProcess();

    SignalThread(std::shared_ptr<IHostApplicationLifetime> lifetime, Lumiq::Log::Logger logger);
    ~SignalThread();
    SignalThread(const SignalThread&) = delete;
    SignalThread& operator=(const SignalThread&) = delete;

  private:
    void Run();

    const std::shared_ptr<IHostApplicationLifetime> lifetime_;
    const Lumiq::Log::Logger logger_;
    std::atomic<bool> ending_{false};
    std::thread thread_;
};

}  // namespace Lumiq::Host
