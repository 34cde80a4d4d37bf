/*
 * Builds waiters that share one logger and one timer factory, in two variants that differ in when
 * the timeout begins. Neither variant registers the waiter for events; the caller has to do that,
 * and it shares ownership of the result.
 */
#pragma once

#include <memory>

#include "base/log/LoggerFactory.hpp"
#include "base/util/ITimerFactory.hpp"
#include "camera/Canon/Events/ICanonEventWaiterFactory.hpp"

namespace Lumiqhost::Canon::Events {

// The process's waiter factory: each waiter gets a logger and a quiet timer of the timer factory.
class CanonEventWaiterFactory final : public ICanonEventWaiterFactory {
  public:
    // The timer factory must not be null, since both creation methods dereference it.
    CanonEventWaiterFactory(std::shared_ptr<Utils::ITimerFactory> timerFactory,
                            const Lumiq::Log::LoggerFactory& loggerFactory)
        : timerFactory_(std::move(timerFactory)),
          logger_(loggerFactory.CreateLogger(CanonEventWaiter::kSourceContext)) {}

    std::shared_ptr<CanonEventWaiter> Create(Values::Event::CanonEventKind kinds,
                                             std::chrono::milliseconds timeout,
                                             std::chrono::milliseconds quietPeriod,
                                             const Lumiq::Coord::CancellationToken& token,
                                             CanonEventWaiter::Predicate predicate) override {
        // The flag true starts the timeout inside the constructor: with 5 s, the wait ends at the
        // latest about 5 s after creation. The predicate comes last here but second in the
        // constructor.
        return std::make_shared<CanonEventWaiter>(kinds, std::move(predicate), timeout, quietPeriod, token,
                                                  true, *timerFactory_, logger_);
    }
    std::shared_ptr<CanonEventWaiter> CreateDeferred(Values::Event::CanonEventKind kinds,
                                                     std::chrono::milliseconds timeout,
                                                     std::chrono::milliseconds quietPeriod,
                                                     const Lumiq::Coord::CancellationToken& token,
                                                     CanonEventWaiter::Predicate predicate) override {
        // With false the deadline stays unarmed until Start: a 5 s timeout started 2 s after
        // creation expires about 7 s after it. The caller's token and the quiet timer already work
        // before that.
        return std::make_shared<CanonEventWaiter>(kinds, std::move(predicate), timeout, quietPeriod, token,
                                                  false, *timerFactory_, logger_);
    }

  private:
    const std::shared_ptr<Utils::ITimerFactory> timerFactory_;
    const Lumiq::Log::Logger logger_;
};

}  // namespace Lumiqhost::Canon::Events
