#include "diagnostics/contract/results/speedtest/DiagSpan.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagSpan::DiagSpan(std::string spanId, std::string name, Json::UtcDateTime startedAt,
                   Json::UtcDateTime finishedAt, std::int64_t durationMs, std::int32_t retries,
                   std::string status, std::optional<std::string> errorCode)
    : fields_{std::move(spanId), std::move(name), startedAt,         finishedAt,
              durationMs,        retries,         std::move(status), std::move(errorCode)} {}

const Lumiq::Json::JsonObjectSchema<DiagSpan::Fields>& DiagSpan::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema("Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagSpan",
                                                 "DiagSpan", true,
                                                 {
                                                     MemberField<&Fields::SpanId>("spanId"),
                                                     MemberField<&Fields::Name>("name"),
                                                     MemberField<&Fields::StartedAt>("startedAt"),
                                                     MemberField<&Fields::FinishedAt>("finishedAt"),
                                                     MemberField<&Fields::DurationMs>("durationMs"),
                                                     MemberField<&Fields::Retries>("retries"),
                                                     MemberField<&Fields::Status>("status"),
                                                     MemberField<&Fields::ErrorCode>("errorCode"),
                                                 });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
