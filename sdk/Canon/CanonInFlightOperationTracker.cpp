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
    std::lock_guard lock(mutex_);
    if (current_ && current_->Phase == CanonOperationPhase::Executing && current_->ThreadId != threadId) {
        return;  // a waiting operation never hides one that executes on another thread
    }
    current_.swap(record);  // the replaced record is released outside the guard
}

void CanonInFlightOperationTracker::OperationStarted(std::string_view operationName, std::int32_t threadId) {
    std::shared_ptr<const CanonInFlightOperation> record =
        MakeRecord(operationName, CanonOperationPhase::Executing, threadId);
    std::lock_guard lock(mutex_);
    current_.swap(record);
}

void CanonInFlightOperationTracker::OperationFinished(std::int32_t threadId) noexcept {
    std::shared_ptr<const CanonInFlightOperation> finished;
    std::lock_guard lock(mutex_);
    if (current_ && current_->ThreadId == threadId) {
        finished.swap(current_);
    }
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
    std::lock_guard lock(mutex_);
    return current_;
}

}  // namespace Lumiqhost::Canon
