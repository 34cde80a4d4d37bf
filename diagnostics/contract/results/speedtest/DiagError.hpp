#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// One error of a run: stable code, message, and whether retrying or recovering
// may succeed.
class DiagError final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string Code{};
        std::string Message{};
        bool Retryable{};
        bool Recoverable{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagError() = default;
    DiagError(std::string code, std::string message, bool retryable, bool recoverable);
    explicit DiagError(Fields fields) : fields_(std::move(fields)) {}

    const std::string& Code() const { return fields_.Code; }
    const std::string& Message() const { return fields_.Message; }
    bool Retryable() const { return fields_.Retryable; }
    bool Recoverable() const { return fields_.Recoverable; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagError& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
