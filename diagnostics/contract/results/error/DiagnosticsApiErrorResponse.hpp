#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/DiagnosticsApiDataConverter.hpp"
#include "diagnostics/contract/json/DiagnosticsApiResultConverter.hpp"
#include "diagnostics/contract/results/error/DiagnosticsApiError.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Error {

// The answer to a failed call or a rejected request line. Only `Id` and `Error`
// are stored; the other five members are fixed.
class DiagnosticsApiErrorResponse final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string Id{};
        DiagnosticsApiError Error{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagnosticsApiErrorResponse() = default;
    DiagnosticsApiErrorResponse(std::string id, DiagnosticsApiError error);
    explicit DiagnosticsApiErrorResponse(Fields fields) : fields_(std::move(fields)) {}

    const std::string& Id() const { return fields_.Id; }
    const DiagnosticsApiError& Error() const { return fields_.Error; }

    // Fixed members.
    std::string_view Kind() const { return "response"; }
    std::optional<bool> Ok() const { return false; }
    std::optional<std::string> Method() const { return std::nullopt; }
    std::shared_ptr<const Results::Common::IDiagnosticsApiResult> Result() const { return nullptr; }
    std::shared_ptr<const Results::Common::IDiagnosticsApiData> Data() const { return nullptr; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagnosticsApiErrorResponse& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Error
