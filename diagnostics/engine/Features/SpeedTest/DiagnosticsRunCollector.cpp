/*
 * Gathers what a speed-test run reports and passes its events on as they happen. StartSpan and
 * CompleteSpan bracket a stage, and both, like AddError, go through AddEvent, which stores the
 * event and then calls the sink. Busy retries are kept by span id until CompleteSpan puts them
 * into the finished span. The mutex is not recursive, so each method leaves it before calling
 * AddEvent.
 */
#include "diagnostics/engine/Features/SpeedTest/DiagnosticsRunCollector.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

using Contracts::Results::SpeedTest::DiagError;
using Contracts::Results::SpeedTest::DiagEvent;
using Contracts::Results::SpeedTest::DiagEventsSummary;
using Contracts::Results::SpeedTest::DiagSpan;

DiagnosticsRunCollector::DiagnosticsRunCollector(EventSink eventSink,
                                                 std::optional<Lumiq::Log::Logger> logger,
                                                 Services::UtcClock clock)
    : eventSink_(std::move(eventSink)), logger_(std::move(logger)), clock_(std::move(clock)) {}

void DiagnosticsRunCollector::AddEvent(std::string type, std::string severity, std::string message,
                                       std::optional<std::string> spanId,
                                       std::optional<std::string> cameraId) {
    // Stamped before the mutex is taken, so events added by two threads at once may be stored in
    // another order than their times.
    DiagEvent event(clock_(), std::move(type), std::move(severity), std::move(message), std::move(spanId),
                    std::move(cameraId));
    {
        std::lock_guard lock(mutex_);
        // Stores a copy, because the sink is given the local event after the unlock, when another
        // thread may already be growing the list.
        events_.push_back(event);
    }
    if (!eventSink_) {
        return;
    }
    try {
        eventSink_(event);
    } catch (...) {
        // The run goes on without this live event; it stays in the run's events and summary.
        if (logger_) {
            logger_->Error(std::current_exception(), "Failed to emit diagnostics event");
        }
    }
}

// The id is made first because the event and the span share it. The sink runs inside AddEvent,
// before the span's own clock reading, so a slow sink does not lengthen the stage. Nothing enters
// the span list until CompleteSpan.
DiagSpan DiagnosticsRunCollector::StartSpan(std::string_view name) {
    std::string spanId = SpeedTestTexts::NewGuidHex();
    AddEvent("STEP_START", "info", "Starting " + std::string(name), spanId, std::nullopt);
    return DiagSpan(std::move(spanId), std::string(name), clock_(), Contracts::Json::UtcDateTime(), 0, 0,
                    "pending", std::nullopt);
}

DiagSpan DiagnosticsRunCollector::CompleteSpan(const DiagSpan& span, std::string_view status,
                                               std::optional<std::string> errorCode) {
    // Read first, so that neither waiting for the mutex nor the sink call below counts towards the
    // duration.
    const auto now = clock_();
    const std::int64_t durationMs = SpeedTestTexts::WholeMilliseconds(now - span.StartedAt().Instant());
    std::int32_t retries = 0;
    DiagSpan completed;
    {
        std::lock_guard lock(mutex_);
        // Retries must be recorded before the span is completed; later ones reach only the run's
        // total. A span without an entry reports 0.
        if (const auto found = spanRetries_.find(span.SpanId()); found != spanRetries_.end()) {
            retries = found->second;
        }
        completed = DiagSpan(span.SpanId(), span.Name(), span.StartedAt(), now, durationMs, retries,
                             std::string(status), std::move(errorCode));
        spans_.push_back(completed);
    }
    // Every status but "ok" makes this an error event, which also raises the error count of the
    // summary.
    AddEvent("STEP_DONE", status == "ok" ? "info" : "error",
             "Completed " + span.Name() + ": " + std::string(status), span.SpanId(), std::nullopt);
    return completed;
}

void DiagnosticsRunCollector::RecordBusyRetries(const std::string& spanId, std::int32_t retries) {
    if (retries <= 0) {
        return;
    }
    std::lock_guard lock(mutex_);
    // The total is atomic because TotalBusyRetries reads it without the mutex. Calls add up: 2 and
    // then 1 for the same span give 3 for that span and 3 more in the total.
    totalBusyRetries_.fetch_add(retries, std::memory_order_acq_rel);
    spanRetries_[spanId] += retries;
}

// The object is still open when writeExtra runs, so it must add whole key and value pairs and
// leave the object unclosed. It runs before the mutex is taken, so it may call the collector
// itself, and if it throws, no finding is stored.
void DiagnosticsRunCollector::AddFinding(std::string_view code, std::string_view message,
                                         const WriteExtra& writeExtra) {
    Lumiq::Json::JsonWriter writer;
    writer.StartObject();
    writer.Key("code");
    writer.String(code);
    writer.Key("message");
    writer.String(message);
    if (writeExtra) {
        writeExtra(writer);
    }
    writer.EndObject();
    Contracts::Json::RawJson finding = Contracts::Json::RawJson::Parse(writer.Take());
    std::lock_guard lock(mutex_);
    findings_.push_back(std::move(finding));
}

// An error is kept twice, in the error list and as an event. A stage completed as failed and also
// reported here therefore counts as 2 errors in the summary, but as one entry in Errors.
void DiagnosticsRunCollector::AddError(const DiagError& error) {
    {
        std::lock_guard lock(mutex_);
        errors_.push_back(error);
    }
    AddEvent("ERROR", "error", error.Message(), std::nullopt, std::nullopt);
}

// Counts over a copy, so adding threads wait only while the list is copied. Severity and type are
// counted separately: an "EDS_STATE" event of severity "warning" raises both counts.
DiagEventsSummary DiagnosticsRunCollector::BuildEventsSummary() const {
    std::vector<DiagEvent> events;
    {
        std::lock_guard lock(mutex_);
        events = events_;
    }
    const auto count = [&](auto predicate) {
        return static_cast<std::int32_t>(std::count_if(events.begin(), events.end(), predicate));
    };
    return DiagEventsSummary(static_cast<std::int32_t>(events.size()),
                             count([](const DiagEvent& e) { return e.Severity() == "warning"; }),
                             count([](const DiagEvent& e) { return e.Severity() == "error"; }),
                             count([](const DiagEvent& e) { return e.Type() == "EDS_OBJECT"; }),
                             count([](const DiagEvent& e) { return e.Type() == "EDS_PROPERTY"; }),
                             count([](const DiagEvent& e) { return e.Type() == "EDS_STATE"; }));
}

std::vector<DiagSpan> DiagnosticsRunCollector::Spans() const {
    std::lock_guard lock(mutex_);
    return spans_;
}

std::vector<DiagError> DiagnosticsRunCollector::Errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

std::vector<Contracts::Json::RawJson> DiagnosticsRunCollector::Findings() const {
    std::lock_guard lock(mutex_);
    return findings_;
}

std::vector<std::string> DiagnosticsRunCollector::Recommendations() const {
    std::lock_guard lock(mutex_);
    return recommendations_;
}

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
