#pragma once

#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Error {

// The error of an error answer: a lower-case code with underscores and a free
// text for people.
class DiagnosticsApiError final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string Code{};
        std::string Message{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagnosticsApiError() = default;
    DiagnosticsApiError(std::string code, std::string message);
    explicit DiagnosticsApiError(Fields fields) : fields_(std::move(fields)) {}

    const std::string& Code() const { return fields_.Code; }
    const std::string& Message() const { return fields_.Message; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagnosticsApiError& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Error
