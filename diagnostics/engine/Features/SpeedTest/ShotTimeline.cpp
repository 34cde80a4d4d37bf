#include "diagnostics/engine/Features/SpeedTest/ShotTimeline.hpp"

#include <utility>
#include <vector>

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

using Contracts::Results::SpeedTest::DiagCaptureDerivedTimings;
using Contracts::Results::SpeedTest::DiagCaptureShotTimeline;
using Contracts::Results::SpeedTest::DiagCaptureStageTiming;
using Contracts::Results::SpeedTest::DiagCaptureStageTimings;

namespace {

constexpr std::uint32_t kDirItemCreated = 0x204;
constexpr std::uint32_t kDirItemRequestTransfer = 0x208;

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

ShotTimeline::ShotTimeline(Services::UtcClock clock)
    : clock_(std::move(clock)),
      shotId_("shot-" + SpeedTestTexts::UtcStamp(clock_(), true) + "-" + SpeedTestTexts::NewGuidHex()) {}

void ShotTimeline::SetMark(Mark& mark) {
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

void ShotTimeline::MarkFirstRelatedEvent(std::uint32_t eventCode) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    if (!t2_) {
        t2_ = now;
    }
    if (!firstRelatedEventCode_) {
        firstRelatedEventCode_ = eventCode;
    }
    if (eventCode == kDirItemCreated) {
        hadDirItemCreated_ = true;
    } else if (eventCode == kDirItemRequestTransfer) {
        hadDirItemRequestTransfer_ = true;
    }
}

DiagCaptureStageTiming ShotTimeline::TriggerCommandTiming() const {
    std::lock_guard lock(mutex_);
    return triggerCommandTiming_;
}
void ShotTimeline::SetTriggerCommandTiming(DiagCaptureStageTiming timing) {
    std::lock_guard lock(mutex_);
    triggerCommandTiming_ = std::move(timing);
}
DiagCaptureStageTiming ShotTimeline::DownloadTiming() const {
    std::lock_guard lock(mutex_);
    return downloadTiming_;
}
void ShotTimeline::SetDownloadTiming(DiagCaptureStageTiming timing) {
    std::lock_guard lock(mutex_);
    downloadTiming_ = std::move(timing);
}
DiagCaptureStageTiming ShotTimeline::DownloadCompleteTiming() const {
    std::lock_guard lock(mutex_);
    return downloadCompleteTiming_;
}
void ShotTimeline::SetDownloadCompleteTiming(DiagCaptureStageTiming timing) {
    std::lock_guard lock(mutex_);
    downloadCompleteTiming_ = std::move(timing);
}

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
    std::vector<std::string> words;
    if (!t2_) {
        words.emplace_back("missing_t2");
    }
    if (!t3_) {
        words.emplace_back("missing_t3");
    }
    if (!t4_) {
        words.emplace_back("missing_t4");
    }
    if (!t5_) {
        words.emplace_back("missing_t5");
    }
    const bool eventTimeout = !t2_ && t0_ &&
                              std::chrono::duration<double>(now - *t0_).count() >
                                  std::chrono::duration<double>(kEventTimeout).count();
    if (eventTimeout) {
        words.emplace_back("event_timeout");
    }
    std::optional<std::string> statusDetail;
    for (const std::string& word : words) {
        statusDetail = statusDetail ? *statusDetail + "," + word : word;
    }
    return DiagCaptureShotTimeline(
        shotId_, status, std::move(statusDetail), firstRelatedEventCode_, hadDirItemCreated_,
        hadDirItemRequestTransfer_, eventTimeout, ToUtc(t0_), ToUtc(t1_), ToUtc(t2_), ToUtc(t3_), ToUtc(t4_),
        ToUtc(t5_), DerivedTimingsLocked(),
        DiagCaptureStageTimings(triggerCommandTiming_, downloadTiming_, downloadCompleteTiming_));
}

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
