#pragma once

#include <memory>
#include <mutex>

#include "base/coord/IMonotonicClock.hpp"
#include "sdk/Canon/ICanonInFlightOperationTracker.hpp"

namespace Lumiqhost::Canon {

// One reference to the current (immutable) record, replaced as a whole. One small record is allocated
// per phase change, outside the guard; the guard only covers the reference swap, so a reader never
// waits behind SDK work. (std::atomic<std::shared_ptr> is not used: libstdc++ 12 unlocks its load with
// relaxed order, which is a data race under the memory model.) The clock must outlive the tracker.
class CanonInFlightOperationTracker final : public ICanonInFlightOperationTracker {
  public:
    explicit CanonInFlightOperationTracker(const Lumiq::Coord::IMonotonicClock& clock);

    void OperationQueued(std::string_view operationName, std::int32_t threadId) override;
    void OperationStarted(std::string_view operationName, std::int32_t threadId) override;
    void OperationFinished(std::int32_t threadId) noexcept override;

    std::optional<std::chrono::nanoseconds> CurrentDuration() const override;
    std::shared_ptr<const CanonInFlightOperation> CurrentOperation() const noexcept override;

  private:
    std::shared_ptr<const CanonInFlightOperation> MakeRecord(std::string_view operationName,
                                                             CanonOperationPhase phase,
                                                             std::int32_t threadId) const;

    const Lumiq::Coord::IMonotonicClock& clock_;
    mutable std::mutex mutex_;
    std::shared_ptr<const CanonInFlightOperation> current_;
};

}  // namespace Lumiqhost::Canon
