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

namespace Lumiqhost::Diagnostics::Contracts::Results::Common {

// The answer to a successful call. Only `Id` and `Result` are stored; the other
// five members are fixed, so every answer and event carries the same seven names.
class DiagnosticsApiResponse final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string Id{};
        std::shared_ptr<const IDiagnosticsApiResult> Result{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagnosticsApiResponse() = default;
    DiagnosticsApiResponse(std::string id, std::shared_ptr<const IDiagnosticsApiResult> result);
    explicit DiagnosticsApiResponse(Fields fields) : fields_(std::move(fields)) {}

    const std::string& Id() const { return fields_.Id; }
    const std::shared_ptr<const IDiagnosticsApiResult>& Result() const { return fields_.Result; }

    // Fixed members.
    std::string_view Kind() const { return "response"; }
    std::optional<bool> Ok() const { return true; }
    std::optional<std::string> Method() const { return std::nullopt; }
    std::optional<Results::Error::DiagnosticsApiError> Error() const { return std::nullopt; }
    std::shared_ptr<const IDiagnosticsApiData> Data() const { return nullptr; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagnosticsApiResponse& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
