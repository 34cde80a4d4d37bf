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

const DiagnosticsDispatchArm<I>* FindArm(const I& value) {
    for (const DiagnosticsDispatchArm<I>& arm : Arms()) {
        if (*arm.type == typeid(value)) {
            return &arm;
        }
    }
    return nullptr;
}

}  // namespace

void DiagnosticsApiDataConverter::Write(Lumiq::Json::JsonWriter& writer, const I& value,
                                        const Lumiq::Json::JsonCodecOptions& options) {
    const DiagnosticsDispatchArm<I>* arm = FindArm(value);
    if (arm == nullptr) {
        throw Lumiq::Json::JsonWriteException("No JsonTypeInfo dispatch registered for " +
                                              ShortTypeName(typeid(value)) +
                                              ". Add a switch arm in DiagnosticsApiDataConverter and a "
                                              "[JsonSerializable] entry in DiagnosticsJsonContext.");
    }
    arm->write(writer, value, options);
}

void DiagnosticsApiDataConverter::Read(const Lumiq::Json::JsonValue& value,
                                       Lumiq::Json::JsonReadContext& context) {
    context.Fail("Deserialization of IDiagnosticsApiData is not supported.", value);
}

void DiagnosticsApiDataConverter::AppendText(std::string& out, const I& value) {
    if (const DiagnosticsDispatchArm<I>* arm = FindArm(value)) {
        arm->text(out, value);
    } else {
        out += ShortTypeName(typeid(value));
    }
}

}  // namespace Lumiqhost::Diagnostics::Contracts::Json
