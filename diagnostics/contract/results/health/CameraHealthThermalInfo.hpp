#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

// Thermal state: the raw value (absent when the read failed), its classification,
// the SDK error name of a failed read, and whether a non-zero value was read.
class CameraHealthThermalInfo final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::optional<std::uint32_t> TempStatusRaw{};
        std::string State{};
        std::optional<std::string> ErrorName{};
        bool OverheatRisk{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraHealthThermalInfo() = default;
    CameraHealthThermalInfo(std::optional<std::uint32_t> tempStatusRaw, std::string state,
                            std::optional<std::string> errorName, bool overheatRisk);
    explicit CameraHealthThermalInfo(Fields fields) : fields_(std::move(fields)) {}

    const std::optional<std::uint32_t>& TempStatusRaw() const { return fields_.TempStatusRaw; }
    const std::string& State() const { return fields_.State; }
    const std::optional<std::string>& ErrorName() const { return fields_.ErrorName; }
    bool OverheatRisk() const { return fields_.OverheatRisk; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraHealthThermalInfo& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
