#pragma once

#include <memory>
#include "base/coord/IMonotonicClock.hpp"
#include "base/coord/Snapshot.hpp"
#include "sdk/Canon/ICanonInFlightOperationTracker.hpp"

namespace Lumiqhost::Canon {

// One reference to the current (immutable) record, replaced as a whole through a Snapshot. One small
// record is allocated per phase change, outside the guard, so a reader never waits behind SDK work.
// The clock must outlive the tracker.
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
    Lumiq::Coord::Snapshot<CanonInFlightOperation> current_;
};

}  // namespace Lumiqhost::Canon
