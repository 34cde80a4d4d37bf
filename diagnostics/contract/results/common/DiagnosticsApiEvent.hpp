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

// An unsolicited event ("ready", "diag_event"). Only `Method` and `Data` are
// stored; the other five members are fixed.
class DiagnosticsApiEvent final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string Method{};
        std::shared_ptr<const IDiagnosticsApiData> Data{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagnosticsApiEvent() = default;
    DiagnosticsApiEvent(std::string method, std::shared_ptr<const IDiagnosticsApiData> data);
    explicit DiagnosticsApiEvent(Fields fields) : fields_(std::move(fields)) {}

    const std::string& Method() const { return fields_.Method; }
    const std::shared_ptr<const IDiagnosticsApiData>& Data() const { return fields_.Data; }

    // Fixed members.
    std::string_view Kind() const { return "event"; }
    std::optional<std::string> Id() const { return std::nullopt; }
    std::optional<bool> Ok() const { return std::nullopt; }
    std::shared_ptr<const IDiagnosticsApiResult> Result() const { return nullptr; }
    std::optional<Results::Error::DiagnosticsApiError> Error() const { return std::nullopt; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagnosticsApiEvent& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
