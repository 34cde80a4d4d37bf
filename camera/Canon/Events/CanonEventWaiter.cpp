/*
 * Ends a wait through one shared completion that three sources race to finish: the quiet timer,
 * the deadline and the caller's token. The constructor wires all three, counted events push the
 * quiet timer back, and Wait blocks on the completion. Disposal detaches the sources but does not
 * complete the wait, so the owner disposes after Wait has returned.
 */
#include "camera/Canon/Events/CanonEventWaiter.hpp"

#include <utility>

namespace Lumiqhost::Canon::Events {

using Values::Event::CanonEventKind;

CanonEventWaiter::CanonEventWaiter(CanonEventKind kinds, Predicate predicate,
                                   std::chrono::milliseconds timeout, std::chrono::milliseconds quietPeriod,
                                   const Lumiq::Coord::CancellationToken& token, bool startNow,
                                   Utils::ITimerFactory& timerFactory, Lumiq::Log::Logger logger)
    : kinds_(kinds),
      predicate_(std::move(predicate)),
      timeout_(timeout),
      quietPeriod_(quietPeriod),
      logger_(std::move(logger)),
      quietTimer_(
          timerFactory.CreatePending([completion = completion_]() mutable { completion.TrySetResult(); })) {
    // The callback holds its own copy of the completion, so it never touches the waiter itself.
    deadlineRegistration_ =
        deadline_.Token().Register([completion = completion_]() mutable { completion.TrySetResult(); });
    callerRegistration_ =
        token.Register([completion = completion_, token]() mutable { completion.TrySetCanceled(token); });
    if (startNow) {
        Start();
    }
}

CanonEventWaiter::~CanonEventWaiter() {
    DisposeAsync();
}

bool CanonEventWaiter::Counts(const Values::Event::CanonEventArgs& eventArgs) const {
    return (kinds_ & eventArgs.Kind()) != CanonEventKind::None && (!predicate_ || predicate_(eventArgs));
}

void CanonEventWaiter::OnEvent(const Values::Event::CanonEventArgs&) {
    // Once the wait has ended, a late event must not rearm the timer. Before that, each event
    // restarts the full period: with 500 ms, events at 0 and 300 ms end the wait at 800 ms, unless
    // the timeout comes first.
    if (completion_.IsCompleted()) {
        return;
    }
    // A disposed timer refuses the change: the event is then ignored.
    if (quietTimer_->Change(quietPeriod_, Utils::ITimer::kInfinite)) {
        logger_.Trace("Event received, quiet timer reset for {QuietPeriod}.", quietPeriod_);
    }
}

void CanonEventWaiter::Start() {
    std::lock_guard lock(mutex_);
    if (started_ || disposed_) {
        return;
    }
    started_ = true;
    // The limit counts from this call, not from construction.
    deadline_.CancelAfter(timeout_);
}

void CanonEventWaiter::Wait() const {
    // Bounded: the deadline, the quiet timer or the caller's token completes it.
    completion_.Wait(Lumiq::Coord::CancellationToken::None());
}

void CanonEventWaiter::DisposeAsync() noexcept {
    std::lock_guard lock(mutex_);
    if (disposed_) {
        return;
    }
    disposed_ = true;
    deadlineRegistration_.Unregister();
    deadline_ = Lumiq::Coord::CancellationTokenSource();
    quietTimer_->Dispose();
    callerRegistration_.Unregister();
}

}  // namespace Lumiqhost::Canon::Events
