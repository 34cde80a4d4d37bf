#pragma once

#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results {

// Result of "ping": when the answer was built.
// A method result: written as the "result" of a response envelope.
class PingResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        Json::UtcDateTime TimestampUtc{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    PingResult() = default;
    explicit PingResult(Json::UtcDateTime timestampUtc);
    explicit PingResult(Fields fields) : fields_(std::move(fields)) {}

    Json::UtcDateTime TimestampUtc() const { return fields_.TimestampUtc; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const PingResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results
