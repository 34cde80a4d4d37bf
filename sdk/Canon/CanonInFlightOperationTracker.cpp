#include "sdk/Canon/CanonInFlightOperationTracker.hpp"

#include <string>

namespace Lumiqhost::Canon {

std::string_view Name(CanonOperationPhase value) noexcept {
    switch (value) {
        case CanonOperationPhase::AwaitingLock:
            return "AwaitingLock";
        case CanonOperationPhase::Executing:
            return "Executing";
    }
    return {};
}

CanonInFlightOperationTracker::CanonInFlightOperationTracker(const Lumiq::Coord::IMonotonicClock& clock)
    : clock_(clock) {}

std::shared_ptr<const CanonInFlightOperation> CanonInFlightOperationTracker::MakeRecord(
    std::string_view operationName, CanonOperationPhase phase, std::int32_t threadId) const {
    return std::make_shared<const CanonInFlightOperation>(
        CanonInFlightOperation{std::string(operationName), phase, threadId, clock_.GetTimestamp()});
}

void CanonInFlightOperationTracker::OperationQueued(std::string_view operationName, std::int32_t threadId) {
    std::shared_ptr<const CanonInFlightOperation> record =
        MakeRecord(operationName, CanonOperationPhase::AwaitingLock, threadId);
    // A waiting operation never hides one that executes on another thread; the replaced record is
    // released outside the guard.
    current_.ExchangeIf(record, [threadId](const std::shared_ptr<const CanonInFlightOperation>& current) {
        return !(current && current->Phase == CanonOperationPhase::Executing &&
                 current->ThreadId != threadId);
    });
}

void CanonInFlightOperationTracker::OperationStarted(std::string_view operationName, std::int32_t threadId) {
    std::shared_ptr<const CanonInFlightOperation> record =
        MakeRecord(operationName, CanonOperationPhase::Executing, threadId);
    current_.Store(std::move(record));
}

void CanonInFlightOperationTracker::OperationFinished(std::int32_t threadId) noexcept {
    std::shared_ptr<const CanonInFlightOperation> none;
    current_.ExchangeIf(none, [threadId](const std::shared_ptr<const CanonInFlightOperation>& current) {
        return current && current->ThreadId == threadId;
    });
}

std::optional<std::chrono::nanoseconds> CanonInFlightOperationTracker::CurrentDuration() const {
    const std::shared_ptr<const CanonInFlightOperation> current = CurrentOperation();
    if (!current) {
        return std::nullopt;
    }
    return clock_.GetElapsedTime(current->StartedTimestamp);
}

std::shared_ptr<const CanonInFlightOperation> CanonInFlightOperationTracker::CurrentOperation()
    const noexcept {
    return current_.Load();
}

}  // namespace Lumiqhost::Canon
