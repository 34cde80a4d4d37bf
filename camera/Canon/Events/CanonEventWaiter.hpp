#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/CancellationTokenRegistration.hpp"
#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Completion.hpp"
#include "base/log/Logger.hpp"
#include "base/util/ITimer.hpp"
#include "base/util/ITimerFactory.hpp"
#include "camera/Canon/Values/Event/CanonEventArgs.hpp"
#include "camera/Canon/Values/Event/CanonEventKind.hpp"

namespace Lumiqhost::Canon::Events {

// One wait until a camera's events have gone quiet. It ends successfully when the quiet period passed
// since the last counted event (the quiet timer runs only once an event was counted) or when the
// timeout passed since the start, and as cancelled when the caller's token is cancelled; the first of
// the three wins, the others change nothing. Reaching the timeout is not an error.
//
// Made by CanonEventWaiterFactory; Create starts the timeout at once, CreateDeferred at Start. OnEvent
// runs on the event-processing thread, the owner starts, waits and disposes on its own; the timer tick
// and the token callbacks capture only the shared completion, never the waiter. Dispose stops all three
// sources; a disposed waiter ignores events.
class CanonEventWaiter {
  public:
    using Predicate = std::function<bool(const Values::Event::CanonEventArgs&)>;
    static constexpr const char* kSourceContext = "Lumiqhost.Canon.Events.CanonEventWaiter";

    CanonEventWaiter(Values::Event::CanonEventKind kinds, Predicate predicate,
                     std::chrono::milliseconds timeout, std::chrono::milliseconds quietPeriod,
                     const Lumiq::Coord::CancellationToken& token, bool startNow,
                     Utils::ITimerFactory& timerFactory, Lumiq::Log::Logger logger);
    ~CanonEventWaiter();
    CanonEventWaiter(const CanonEventWaiter&) = delete;
    CanonEventWaiter& operator=(const CanonEventWaiter&) = delete;

    Values::Event::CanonEventKind Kinds() const noexcept { return kinds_; }
    // True when the event counts for this wait (its kind shares a bit with the kinds, the predicate,
    // if any, accepts it).
    bool Counts(const Values::Event::CanonEventArgs& eventArgs) const;

    void OnEvent(const Values::Event::CanonEventArgs& eventArgs);
    // Starts the timeout of a deferred waiter (once; later calls do nothing).
    void Start();
    // Blocks until the wait ended; throws OperationCanceledException when the caller's token ended it.
    void Wait() const;
    const Lumiq::Coord::Completion<void>& Completion() const noexcept { return completion_; }
    void DisposeAsync() noexcept;

  private:
    const Values::Event::CanonEventKind kinds_;
    const Predicate predicate_;
    const std::chrono::milliseconds timeout_;
    const std::chrono::milliseconds quietPeriod_;
    const Lumiq::Log::Logger logger_;
    Lumiq::Coord::Completion<void> completion_;

    std::mutex mutex_;                                // the owner's calls against each other
    bool started_ = false;                            // guarded by mutex_
    bool disposed_ = false;                           // guarded by mutex_
    Lumiq::Coord::CancellationTokenSource deadline_;  // guarded by mutex_
    Lumiq::Coord::CancellationTokenRegistration deadlineRegistration_;  // guarded by mutex_
    Lumiq::Coord::CancellationTokenRegistration callerRegistration_;    // guarded by mutex_
    const std::unique_ptr<Utils::ITimer> quietTimer_;                   // itself safe from any thread
};

}  // namespace Lumiqhost::Canon::Events
