#pragma once

#include <memory>
#include <string>

#include "base/json/JsonCodec.hpp"
#include "diagnostics/contract/json/DiagnosticsDispatchArm.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiData.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Json {

// Writes an IDiagnosticsApiData by its exact run-time type (not a base type),
// with that record's own member table. A type without a dispatch arm fails with
// Lumiq::Json::JsonWriteException. Reading is not supported and always fails.
class DiagnosticsApiDataConverter {
  public:
    static void Write(Lumiq::Json::JsonWriter& writer, const Results::Common::IDiagnosticsApiData& value,
                      const Lumiq::Json::JsonCodecOptions& options);
    [[noreturn]] static void Read(const Lumiq::Json::JsonValue& value, Lumiq::Json::JsonReadContext& context);
    // The record's text form, or the type's short name when it has no arm.
    static void AppendText(std::string& out, const Results::Common::IDiagnosticsApiData& value);
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Json

// Members declared as the interface: null both ways without reaching the
// converter, any other value through it.
template <>
struct Lumiq::Json::JsonCodec<
    std::shared_ptr<const Lumiqhost::Diagnostics::Contracts::Results::Common::IDiagnosticsApiData>>
    : Lumiqhost::Diagnostics::Contracts::Json::DiagnosticsInterfaceCodec<
          Lumiqhost::Diagnostics::Contracts::Results::Common::IDiagnosticsApiData,
          Lumiqhost::Diagnostics::Contracts::Json::DiagnosticsApiDataConverter> {
    static std::string_view TypeName() {
        return "Lumiqhost.Diagnostics.Contracts.Results.Common.IDiagnosticsApiData";
    }
};
