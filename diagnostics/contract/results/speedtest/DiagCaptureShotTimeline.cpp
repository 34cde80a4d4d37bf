#include "diagnostics/contract/results/speedtest/DiagCaptureShotTimeline.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagCaptureShotTimeline::DiagCaptureShotTimeline(
    std::string shotId, std::string status, std::optional<std::string> statusDetail,
    std::optional<std::uint32_t> firstRelatedEventCode, bool hadDirItemCreated,
    bool hadDirItemRequestTransfer, bool eventTimeout, std::optional<Json::UtcDateTime> t0,
    std::optional<Json::UtcDateTime> t1, std::optional<Json::UtcDateTime> t2,
    std::optional<Json::UtcDateTime> t3, std::optional<Json::UtcDateTime> t4,
    std::optional<Json::UtcDateTime> t5, DiagCaptureDerivedTimings timings,
    DiagCaptureStageTimings stageTimings)
    : fields_{std::move(shotId),
              std::move(status),
              std::move(statusDetail),
              std::move(firstRelatedEventCode),
              hadDirItemCreated,
              hadDirItemRequestTransfer,
              eventTimeout,
              std::move(t0),
              std::move(t1),
              std::move(t2),
              std::move(t3),
              std::move(t4),
              std::move(t5),
              std::move(timings),
              std::move(stageTimings)} {}

const Lumiq::Json::JsonObjectSchema<DiagCaptureShotTimeline::Fields>& DiagCaptureShotTimeline::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagCaptureShotTimeline",
        "DiagCaptureShotTimeline", true,
        {
            MemberField<&Fields::ShotId>("shotId"),
            MemberField<&Fields::Status>("status"),
            MemberField<&Fields::StatusDetail>("statusDetail"),
            MemberField<&Fields::FirstRelatedEventCode>("firstRelatedEventCode"),
            MemberField<&Fields::HadDirItemCreated>("hadDirItemCreated"),
            MemberField<&Fields::HadDirItemRequestTransfer>("hadDirItemRequestTransfer"),
            MemberField<&Fields::EventTimeout>("eventTimeout"),
            MemberField<&Fields::T0>("t0"),
            MemberField<&Fields::T1>("t1"),
            MemberField<&Fields::T2>("t2"),
            MemberField<&Fields::T3>("t3"),
            MemberField<&Fields::T4>("t4"),
            MemberField<&Fields::T5>("t5"),
            MemberField<&Fields::Timings>("timings"),
            MemberField<&Fields::StageTimings>("stageTimings"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
