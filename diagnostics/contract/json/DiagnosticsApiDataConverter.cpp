#include "diagnostics/contract/json/DiagnosticsApiDataConverter.hpp"

#include <array>

#include "diagnostics/contract/json/DiagnosticsDispatchArm.hpp"
#include "diagnostics/contract/results/ReadyEventData.hpp"
#include "diagnostics/contract/results/speedtest/DiagEvent.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {

namespace {

using I = Results::Common::IDiagnosticsApiData;

// In the order the implementing records are listed; the first exact match wins.
const std::array<DiagnosticsDispatchArm<I>, 2>& Arms() {
    static const std::array<DiagnosticsDispatchArm<I>, 2> arms{{
        MakeDispatchArm<I, Results::ReadyEventData>(),
        MakeDispatchArm<I, Results::SpeedTest::DiagEvent>(),
    }};
    return arms;
}

const DiagnosticsDispatch<I>& Dispatch() {
    static const DiagnosticsDispatch<I> dispatch(Arms(), "DiagnosticsApiDataConverter",
                                                 "IDiagnosticsApiData");
    return dispatch;
}

}  // namespace

void DiagnosticsApiDataConverter::Write(Lumiq::Json::JsonWriter& writer, const I& value,
                                        const Lumiq::Json::JsonCodecOptions& options) {
    Dispatch().Write(writer, value, options);
}

void DiagnosticsApiDataConverter::Read(const Lumiq::Json::JsonValue& value,
                                       Lumiq::Json::JsonReadContext& context) {
    Dispatch().Read(value, context);
}

void DiagnosticsApiDataConverter::AppendText(std::string& out, const I& value) {
    Dispatch().AppendText(out, value);
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Json
