#include "diagnostics/contract/results/speedtest/DiagEventsSummary.hpp"

#include <utility>

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

DiagEventsSummary::DiagEventsSummary(std::int32_t total, std::int32_t warnings, std::int32_t errors,
                                     std::int32_t objectEvents, std::int32_t propertyEvents,
                                     std::int32_t stateEvents)
    : fields_{total, warnings, errors, objectEvents, propertyEvents, stateEvents} {}

const Lumiq::Json::JsonObjectSchema<DiagEventsSummary::Fields>& DiagEventsSummary::JsonSchema() {
    using namespace Lumiq::Json;
    static const JsonObjectSchema<Fields> schema(
        "Lumiqhost.Diagnostics.Contracts.Results.SpeedTest.DiagEventsSummary", "DiagEventsSummary", true,
        {
            MemberField<&Fields::Total>("total"),
            MemberField<&Fields::Warnings>("warnings"),
            MemberField<&Fields::Errors>("errors"),
            MemberField<&Fields::ObjectEvents>("objectEvents"),
            MemberField<&Fields::PropertyEvents>("propertyEvents"),
            MemberField<&Fields::StateEvents>("stateEvents"),
        });
    return schema;
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
