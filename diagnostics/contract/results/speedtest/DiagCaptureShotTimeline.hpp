#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureDerivedTimings.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureStageTimings.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// The shot of a run: id, status, the marks t0 to t5 (each absent when it did not
// happen), the related camera events, derived durations and stage timings.
class DiagCaptureShotTimeline final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string ShotId{};
        std::string Status{};
        std::optional<std::string> StatusDetail{};
        std::optional<std::uint32_t> FirstRelatedEventCode{};
        bool HadDirItemCreated{};
        bool HadDirItemRequestTransfer{};
        bool EventTimeout{};
        std::optional<Json::UtcDateTime> T0{};
        std::optional<Json::UtcDateTime> T1{};
        std::optional<Json::UtcDateTime> T2{};
        std::optional<Json::UtcDateTime> T3{};
        std::optional<Json::UtcDateTime> T4{};
        std::optional<Json::UtcDateTime> T5{};
        DiagCaptureDerivedTimings Timings{};
        DiagCaptureStageTimings StageTimings{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagCaptureShotTimeline() = default;
    DiagCaptureShotTimeline(std::string shotId, std::string status, std::optional<std::string> statusDetail,
                            std::optional<std::uint32_t> firstRelatedEventCode, bool hadDirItemCreated,
                            bool hadDirItemRequestTransfer, bool eventTimeout,
                            std::optional<Json::UtcDateTime> t0, std::optional<Json::UtcDateTime> t1,
                            std::optional<Json::UtcDateTime> t2, std::optional<Json::UtcDateTime> t3,
                            std::optional<Json::UtcDateTime> t4, std::optional<Json::UtcDateTime> t5,
                            DiagCaptureDerivedTimings timings, DiagCaptureStageTimings stageTimings);
    explicit DiagCaptureShotTimeline(Fields fields) : fields_(std::move(fields)) {}

    const std::string& ShotId() const { return fields_.ShotId; }
    const std::string& Status() const { return fields_.Status; }
    const std::optional<std::string>& StatusDetail() const { return fields_.StatusDetail; }
    const std::optional<std::uint32_t>& FirstRelatedEventCode() const {
        return fields_.FirstRelatedEventCode;
    }
    bool HadDirItemCreated() const { return fields_.HadDirItemCreated; }
    bool HadDirItemRequestTransfer() const { return fields_.HadDirItemRequestTransfer; }
    bool EventTimeout() const { return fields_.EventTimeout; }
    const std::optional<Json::UtcDateTime>& T0() const { return fields_.T0; }
    const std::optional<Json::UtcDateTime>& T1() const { return fields_.T1; }
    const std::optional<Json::UtcDateTime>& T2() const { return fields_.T2; }
    const std::optional<Json::UtcDateTime>& T3() const { return fields_.T3; }
    const std::optional<Json::UtcDateTime>& T4() const { return fields_.T4; }
    const std::optional<Json::UtcDateTime>& T5() const { return fields_.T5; }
    const DiagCaptureDerivedTimings& Timings() const { return fields_.Timings; }
    const DiagCaptureStageTimings& StageTimings() const { return fields_.StageTimings; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagCaptureShotTimeline& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
