#include "diagnostics/contract/results/speedtest/DiagCaptureStageTiming.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagCaptureStageTiming::DiagCaptureStageTiming(std::optional<std::int64_t> rawCallMs,
                                               std::int64_t effectiveMs, std::int32_t retries)
    : fields_{std::move(rawCallMs), effectiveMs, retries} {}

const Lumiq::Json::JsonObjectSchema<DiagCaptureStageTiming::Fields>& DiagCaptureStageTiming::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagCaptureStageTiming", "DiagCaptureStageTiming",
        true,
        {
            MemberField<&Fields::RawCallMs>("rawCallMs"),
            MemberField<&Fields::EffectiveMs>("effectiveMs"),
            MemberField<&Fields::Retries>("retries"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
