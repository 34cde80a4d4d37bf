#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "sdk/Canon/CanonInFlightOperation.hpp"

namespace Lumiqhost::Canon {

// The one record of the SDK work that currently waits for or holds the EDSDK lock. Written by every
// queued operation item and by the event pumps, read by the watchdog; safe from any thread, never waits.
class ICanonInFlightOperationTracker {
  public:
    virtual ~ICanonInFlightOperationTracker() = default;

    // Records `AwaitingLock` unless another thread's `Executing` record stands.
    virtual void OperationQueued(std::string_view operationName, std::int32_t threadId) = 0;
    // Records `Executing` unconditionally; the duration restarts here.
    virtual void OperationStarted(std::string_view operationName, std::int32_t threadId) = 0;
    // Clears the record, but only when it belongs to this thread.
    virtual void OperationFinished(std::int32_t threadId) noexcept = 0;

    // Time since the current record was made, whatever its phase; none when nothing is recorded.
    virtual std::optional<std::chrono::nanoseconds> CurrentDuration() const = 0;
    virtual std::shared_ptr<const CanonInFlightOperation> CurrentOperation() const noexcept = 0;
};

}  // namespace Lumiqhost::Canon
