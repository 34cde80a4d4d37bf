#pragma once

#include <cstdint>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// Counts over all events of a run.
class DiagEventsSummary final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t Total{};
        std::int32_t Warnings{};
        std::int32_t Errors{};
        std::int32_t ObjectEvents{};
        std::int32_t PropertyEvents{};
        std::int32_t StateEvents{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagEventsSummary() = default;
    DiagEventsSummary(std::int32_t total, std::int32_t warnings, std::int32_t errors,
                      std::int32_t objectEvents, std::int32_t propertyEvents, std::int32_t stateEvents);
    explicit DiagEventsSummary(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t Total() const { return fields_.Total; }
    std::int32_t Warnings() const { return fields_.Warnings; }
    std::int32_t Errors() const { return fields_.Errors; }
    std::int32_t ObjectEvents() const { return fields_.ObjectEvents; }
    std::int32_t PropertyEvents() const { return fields_.PropertyEvents; }
    std::int32_t StateEvents() const { return fields_.StateEvents; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagEventsSummary& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
