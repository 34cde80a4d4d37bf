/*
 * Records the moments of one shot and builds its durations and result record from them. The Mark
 * methods store clock readings, the timing setters store stage results beside them, and the two
 * builders read it all under the same mutex. A mark never set stays absent, and so does each
 * duration that needs it, so a shot that stopped halfway still gives a record.
 */
#include "diagnostics/engine/Features/SpeedTest/ShotTimeline.hpp"

#include <string_view>
#include <utility>

#include "edsdk/EDSDK.h"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

using Contracts::Results::SpeedTest::DiagCaptureDerivedTimings;
using Contracts::Results::SpeedTest::DiagCaptureShotTimeline;
using Contracts::Results::SpeedTest::DiagCaptureStageTiming;
using Contracts::Results::SpeedTest::DiagCaptureStageTimings;

namespace {

// A missing end gives no duration rather than 0, which would read as an instant stage.
std::optional<std::int64_t> DiffMs(const std::optional<std::chrono::system_clock::time_point>& start,
                                   const std::optional<std::chrono::system_clock::time_point>& end) {
    if (!start || !end) {
        return std::nullopt;
    }
    return SpeedTestTexts::WholeMilliseconds(*end - *start);
}

std::optional<Contracts::Json::UtcDateTime> ToUtc(
    const std::optional<std::chrono::system_clock::time_point>& mark) {
    if (!mark) {
        return std::nullopt;
    }
    return Contracts::Json::UtcDateTime(*mark);
}

}  // namespace

// The shot id calls clock_, so clock_ must stay declared before shotId_ in the class: members are
// initialized in that order. The GUID keeps apart shots with the same time stamp.
ShotTimeline::ShotTimeline(Services::UtcClock clock)
    : clock_(std::move(clock)),
      shotId_("shot-" + SpeedTestTexts::UtcStamp(clock_(), true) + "-" + SpeedTestTexts::NewGuidHex()) {}

void ShotTimeline::SetMark(Mark& mark) {
    // Read before locking, so that waiting for the mutex does not shift the mark. A repeated call
    // overwrites the earlier mark, unlike MarkFirstRelatedEvent.
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    mark = now;
}

void ShotTimeline::MarkShotStart() {
    SetMark(t0_);
}
void ShotTimeline::MarkCommandReturned() {
    SetMark(t1_);
}
void ShotTimeline::MarkDownloadStart() {
    SetMark(t3_);
}
void ShotTimeline::MarkDownloadComplete() {
    SetMark(t4_);
}
void ShotTimeline::MarkHostFinalizeComplete() {
    SetMark(t5_);
}

// For 0x204 followed by 0x208, T2 and the code stay those of 0x204 while both flags end up true.
// It runs on another thread than the trigger, so T2 may come before T1.
void ShotTimeline::MarkFirstRelatedEvent(std::uint32_t eventCode) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    if (!t2_) {
        t2_ = now;
    }
    if (!firstRelatedEventCode_) {
        firstRelatedEventCode_ = eventCode;
    }
    if (eventCode == kEdsObjectEvent_DirItemCreated) {
        hadDirItemCreated_ = true;
    } else if (eventCode == kEdsObjectEvent_DirItemRequestTransfer) {
        hadDirItemRequestTransfer_ = true;
    }
}

// Callers pass a reference to the guarded member without reading it; the copy is made here, before
// the lock is released.
DiagCaptureStageTiming ShotTimeline::ReadTiming(const DiagCaptureStageTiming& slot) const {
    std::lock_guard lock(mutex_);
    return slot;
}

void ShotTimeline::WriteTiming(DiagCaptureStageTiming& slot, DiagCaptureStageTiming timing) {
    std::lock_guard lock(mutex_);
    slot = std::move(timing);
}

DiagCaptureStageTiming ShotTimeline::TriggerCommandTiming() const {
    return ReadTiming(triggerCommandTiming_);
}
void ShotTimeline::SetTriggerCommandTiming(DiagCaptureStageTiming timing) {
    WriteTiming(triggerCommandTiming_, std::move(timing));
}
DiagCaptureStageTiming ShotTimeline::DownloadTiming() const {
    return ReadTiming(downloadTiming_);
}
void ShotTimeline::SetDownloadTiming(DiagCaptureStageTiming timing) {
    WriteTiming(downloadTiming_, std::move(timing));
}
DiagCaptureStageTiming ShotTimeline::DownloadCompleteTiming() const {
    return ReadTiming(downloadCompleteTiming_);
}
void ShotTimeline::SetDownloadCompleteTiming(DiagCaptureStageTiming timing) {
    WriteTiming(downloadCompleteTiming_, std::move(timing));
}

// The caller must hold mutex_. BuildShotTimeline uses this instead of BuildDerivedTimings, which
// would lock the mutex a second time. With T0 at 0, T3 at 900, T4 at 1400 and T5 at 1500 ms, the
// last four values are 500, 100, 1500 and 900. The arguments are positional and of one type, so a
// swapped pair would still compile.
DiagCaptureDerivedTimings ShotTimeline::DerivedTimingsLocked() const {
    return DiagCaptureDerivedTimings(DiffMs(t0_, t1_), DiffMs(t0_, t2_), DiffMs(t3_, t4_), DiffMs(t4_, t5_),
                                     DiffMs(t0_, t5_), DiffMs(t0_, t3_));
}

DiagCaptureDerivedTimings ShotTimeline::BuildDerivedTimings() const {
    std::lock_guard lock(mutex_);
    return DerivedTimingsLocked();
}

DiagCaptureShotTimeline ShotTimeline::BuildShotTimeline(const std::string& status) const {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    // Collects comma-separated words: a shot lacking T2 and T5 after 7 seconds gives
    // "missing_t2,missing_t5,event_timeout". The caller's status is passed on unchanged whatever
    // is found.
    std::string detail;
    const auto add = [&detail](std::string_view word) {
        detail += detail.empty() ? "" : ",";
        detail += word;
    };
    // T0 and T1 are not reported when missing. The pairs refer to the members themselves, which is
    // sound only while the lock is held.
    const std::pair<const Mark&, std::string_view> laterMarks[] = {
        {t2_, "missing_t2"}, {t3_, "missing_t3"}, {t4_, "missing_t4"}, {t5_, "missing_t5"}};
    for (const auto& [mark, word] : laterMarks) {
        if (!mark) {
            add(word);
        }
    }
    // Exactly 6 seconds is not yet a time-out, and without T0 there is none. An event that came
    // late, say after 8 seconds, sets T2 and so also rules it out.
    const bool eventTimeout = !t2_ && t0_ && now - *t0_ > kEventTimeout;
    if (eventTimeout) {
        add("event_timeout");
    }
    std::optional<std::string> statusDetail;
    // With nothing to report the detail is absent, not an empty text.
    if (!detail.empty()) {
        statusDetail = std::move(detail);
    }
    return DiagCaptureShotTimeline(
        shotId_, status, std::move(statusDetail), firstRelatedEventCode_, hadDirItemCreated_,
        hadDirItemRequestTransfer_, eventTimeout, ToUtc(t0_), ToUtc(t1_), ToUtc(t2_), ToUtc(t3_), ToUtc(t4_),
        ToUtc(t5_), DerivedTimingsLocked(),
        DiagCaptureStageTimings(triggerCommandTiming_, downloadTiming_, downloadCompleteTiming_));
}

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
