#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/JsonWriter.hpp"
#include "base/log/Logger.hpp"
#include "diagnostics/contract/json/RawJson.hpp"
#include "diagnostics/contract/results/speedtest/DiagError.hpp"
#include "diagnostics/contract/results/speedtest/DiagEvent.hpp"
#include "diagnostics/contract/results/speedtest/DiagEventsSummary.hpp"
#include "diagnostics/contract/results/speedtest/DiagSpan.hpp"
#include "diagnostics/engine/Features/SpeedTest/SpeedTestTexts.hpp"
#include "diagnostics/engine/Services/UtcClock.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// What one speed-test run records: its stage spans, its events (each handed to the event sink at once,
// the live "diag_event"), its errors, findings and busy retries, and the events' summary at the end.
// One per run, dropped once the result is built.
//
// Any thread, concurrently: every list is kept under one small mutex in insertion order, the sink is
// called after the mutex was left, on the adding thread. A failing sink never fails the run: whatever it
// throws is logged at Error "Failed to emit diagnostics event" (nothing without a logger) and the event
// stays recorded. Findings are compact JSON objects with "code" and "message" first. Never throws but
// std::bad_alloc (and, from AddFinding, what its writeExtra throws).
class DiagnosticsRunCollector {
  public:
    using EventSink = std::function<void(const Contracts::Results::SpeedTest::DiagEvent&)>;
    using WriteExtra = std::function<void(Lumiq::Json::JsonWriter&)>;

    DiagnosticsRunCollector(EventSink eventSink, std::optional<Lumiq::Log::Logger> logger,
                            Services::UtcClock clock = Services::SystemUtcClock());

    void AddEvent(std::string type, std::string severity, std::string message,
                  std::optional<std::string> spanId, std::optional<std::string> cameraId);
    // Emits "STEP_START" first, then stamps the start; the pending span is the caller's to complete.
    Contracts::Results::SpeedTest::DiagSpan StartSpan(std::string_view name);
    // Stores a completed copy (each call stores one) and emits "STEP_DONE".
    Contracts::Results::SpeedTest::DiagSpan CompleteSpan(const Contracts::Results::SpeedTest::DiagSpan& span,
                                                         std::string_view status,
                                                         std::optional<std::string> errorCode);
    // Ignored for 0 or less.
    void RecordBusyRetries(const std::string& spanId, std::int32_t retries);
    void AddFinding(std::string_view code, std::string_view message, const WriteExtra& writeExtra = nullptr);
    void AddError(const Contracts::Results::SpeedTest::DiagError& error);
    Contracts::Results::SpeedTest::DiagEventsSummary BuildEventsSummary() const;

    // Snapshots in insertion order.
    std::vector<Contracts::Results::SpeedTest::DiagSpan> Spans() const;
    std::vector<Contracts::Results::SpeedTest::DiagError> Errors() const;
    std::vector<Contracts::Json::RawJson> Findings() const;
    std::vector<std::string> Recommendations() const;
    std::int32_t TotalBusyRetries() const noexcept {
        return totalBusyRetries_.load(std::memory_order_acquire);
    }

  private:
    const EventSink eventSink_;
    const std::optional<Lumiq::Log::Logger> logger_;
    const Services::UtcClock clock_;

    mutable std::mutex mutex_;
    std::vector<Contracts::Results::SpeedTest::DiagEvent> events_;  // guarded by mutex_
    std::vector<Contracts::Results::SpeedTest::DiagSpan> spans_;    // guarded by mutex_
    std::vector<Contracts::Results::SpeedTest::DiagError> errors_;  // guarded by mutex_
    std::vector<Contracts::Json::RawJson> findings_;                // guarded by mutex_
    std::vector<std::string> recommendations_;                      // guarded by mutex_; nothing adds to it
    std::map<std::string, std::int32_t, std::less<>> spanRetries_;  // guarded by mutex_
    std::atomic<std::int32_t> totalBusyRetries_{0};
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
