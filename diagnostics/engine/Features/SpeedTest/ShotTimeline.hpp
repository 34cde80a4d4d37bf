#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "diagnostics/contract/results/speedtest/DiagCaptureDerivedTimings.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureShotTimeline.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureStageTiming.hpp"
#include "diagnostics/engine/Features/SpeedTest/SpeedTestTexts.hpp"
#include "diagnostics/engine/Services/UtcClock.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// The one shot of a speed-test run: the marks T0 (before the trigger), T1 (trigger returned), T2 (first
// related camera event), T3 (download started), T4 (download complete), T5 (host finalize done), the
// first related event's code and flags, and the three stage timings; the durations derived from the
// marks and the shot's result record.
//
// The run's thread sets the marks and stage timings; the capture signal tracker calls
// MarkFirstRelatedEvent on the camera-event thread. Every member is kept under one private mutex, and
// the builders take it too, so a record is built from one consistent state. Marks are UTC instants of the
// injected clock; durations are whole milliseconds truncated toward zero (negative when the clock was set
// back). Never throws but std::bad_alloc.
class ShotTimeline {
  public:
    // A shot without a related camera event is an event time-out once this much has passed since T0.
    static constexpr std::chrono::seconds kEventTimeout{6};

    explicit ShotTimeline(Services::UtcClock clock = Services::SystemUtcClock());

    const std::string& ShotId() const noexcept { return shotId_; }

    void MarkShotStart();
    void MarkCommandReturned();
    // T2 and the first code are kept from the first call; 0x204 and 0x208 set their flags every time.
    void MarkFirstRelatedEvent(std::uint32_t eventCode);
    void MarkDownloadStart();
    void MarkDownloadComplete();
    void MarkHostFinalizeComplete();

    Contracts::Results::SpeedTest::DiagCaptureStageTiming TriggerCommandTiming() const;
    void SetTriggerCommandTiming(Contracts::Results::SpeedTest::DiagCaptureStageTiming timing);
    Contracts::Results::SpeedTest::DiagCaptureStageTiming DownloadTiming() const;
    void SetDownloadTiming(Contracts::Results::SpeedTest::DiagCaptureStageTiming timing);
    Contracts::Results::SpeedTest::DiagCaptureStageTiming DownloadCompleteTiming() const;
    void SetDownloadCompleteTiming(Contracts::Results::SpeedTest::DiagCaptureStageTiming timing);

    Contracts::Results::SpeedTest::DiagCaptureDerivedTimings BuildDerivedTimings() const;
    // `status` is the run's status at this moment; the event time-out is judged against the clock now.
    Contracts::Results::SpeedTest::DiagCaptureShotTimeline BuildShotTimeline(const std::string& status) const;

  private:
    using Mark = std::optional<std::chrono::system_clock::time_point>;

    void SetMark(Mark& mark);
    Contracts::Results::SpeedTest::DiagCaptureStageTiming ReadTiming(
        const Contracts::Results::SpeedTest::DiagCaptureStageTiming& slot) const;
    void WriteTiming(Contracts::Results::SpeedTest::DiagCaptureStageTiming& slot,
                     Contracts::Results::SpeedTest::DiagCaptureStageTiming timing);
    Contracts::Results::SpeedTest::DiagCaptureDerivedTimings DerivedTimingsLocked() const;

    const Services::UtcClock clock_;
    const std::string shotId_;

    mutable std::mutex mutex_;
    Mark t0_, t1_, t2_, t3_, t4_, t5_;                                              // guarded by mutex_
    std::optional<std::uint32_t> firstRelatedEventCode_;                            // guarded by mutex_
    bool hadDirItemCreated_ = false;                                                // guarded by mutex_
    bool hadDirItemRequestTransfer_ = false;                                        // guarded by mutex_
    Contracts::Results::SpeedTest::DiagCaptureStageTiming triggerCommandTiming_;    // guarded by mutex_
    Contracts::Results::SpeedTest::DiagCaptureStageTiming downloadTiming_;          // guarded by mutex_
    Contracts::Results::SpeedTest::DiagCaptureStageTiming downloadCompleteTiming_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
