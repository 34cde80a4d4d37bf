#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Completion.hpp"
#include "base/host/IHostedService.hpp"

namespace Lumiq::Host {

// A hosted worker whose body, ExecuteAsync, runs on a thread of its own, named after the worker (the
// body may rename it). StartAsync runs the worker's start-up step, StartUp, on the calling thread, then
// starts the body's thread and returns; so the host starts the next worker only once this one's
// start-up has ended. StopAsync cancels the body's stop token and waits, within its own token, for the
// body to end.
//
// StartUp is what the worker does before its first wait (a start line, binding a listener); it never
// waits. What it throws fails the start: StartAsync rethrows it, the body never runs and ExecuteTask()
// holds the failure.
//
// Must be owned by a std::shared_ptr: the thread keeps the worker alive until the body has ended,
// so a body that outlives the host's stop deadline never runs on a destroyed object. A body that
// ends with an exception (a cancellation included) is reported to the fault handler, which the Host
// installs; ExecuteTask() holds the body's outcome.
class BackgroundWorker : public IHostedService, public std::enable_shared_from_this<BackgroundWorker> {
  public:
    using FaultHandler = std::function<void(const std::string& workerName, std::exception_ptr failure)>;

    explicit BackgroundWorker(std::string name);

    std::string Name() const override { return name_; }
    void StartAsync(const Lumiq::Coord::CancellationToken& token) override;
    void StopAsync(const Lumiq::Coord::CancellationToken& token) override;

    // Set before StartAsync.
    void SetFaultHandler(FaultHandler handler) { faultHandler_ = std::move(handler); }
    Lumiq::Coord::Completion<void> ExecuteTask() const { return executeTask_; }
    // True from a successful start until the body has ended.
    bool IsRunning() const { return started_.load() && !executeTask_.IsCompleted(); }

  protected:
    // The worker's start-up step, on the thread that calls StartAsync; nothing by default.
    virtual void StartUp() {}
    // The worker's body, on its own thread, after StartUp. stoppingToken is cancelled by StopAsync.
    virtual void ExecuteAsync(const Lumiq::Coord::CancellationToken& stoppingToken) = 0;

  private:
    void RunBody();

    const std::string name_;
    FaultHandler faultHandler_;
    Lumiq::Coord::CancellationTokenSource stopping_;
    Lumiq::Coord::Completion<void> executeTask_;
    std::atomic<bool> started_{false};
};

}  // namespace Lumiq::Host
