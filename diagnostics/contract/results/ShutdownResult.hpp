#pragma once

#include <cstdint>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results {

// Result of "shutdown"; `ShuttingDown` is always true.
// A method result: written as the "result" of a response envelope.
class ShutdownResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        bool ShuttingDown{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    ShutdownResult() = default;
    explicit ShutdownResult(bool shuttingDown);
    explicit ShutdownResult(Fields fields) : fields_(std::move(fields)) {}

    bool ShuttingDown() const { return fields_.ShuttingDown; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const ShutdownResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results
