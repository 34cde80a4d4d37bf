#pragma once

#include <string_view>
#include <utility>

#include "base/coord/ScopeExit.hpp"
#include "base/coord/ThreadRegistry.hpp"
#include "sdk/Canon/ICanonInFlightOperationTracker.hpp"

namespace Lumiqhost::Canon {

// Runs SDK work that a pump does while it already holds the EDSDK lock ("CallRunLoop", "EdsGetEvent")
// under an `Executing` record of the current thread, cleared afterwards whatever happens. Returns what
// the action returns.
template <class Action>
decltype(auto) RunTracked(ICanonInFlightOperationTracker& tracker, std::string_view operationName,
                          Action&& action) {
    const std::int32_t threadId = Lumiq::Coord::ThreadRegistry::CurrentManagedThreadId();
    tracker.OperationStarted(operationName, threadId);
    const Lumiq::Coord::ScopeExit finish([&tracker, threadId] { tracker.OperationFinished(threadId); });
    return std::forward<Action>(action)();
}

}  // namespace Lumiqhost::Canon
