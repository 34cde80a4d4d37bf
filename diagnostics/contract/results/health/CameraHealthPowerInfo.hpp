#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

// Battery and power source; each value is absent when its camera read failed.
class CameraHealthPowerInfo final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::optional<std::uint32_t> BatteryLevelRaw{};
        std::optional<std::int32_t> BatteryLevelPercent{};
        std::optional<bool> AcAdapterConnected{};
        std::optional<std::uint32_t> BatteryQualityRaw{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraHealthPowerInfo() = default;
    CameraHealthPowerInfo(std::optional<std::uint32_t> batteryLevelRaw,
                          std::optional<std::int32_t> batteryLevelPercent,
                          std::optional<bool> acAdapterConnected,
                          std::optional<std::uint32_t> batteryQualityRaw);
    explicit CameraHealthPowerInfo(Fields fields) : fields_(std::move(fields)) {}

    const std::optional<std::uint32_t>& BatteryLevelRaw() const { return fields_.BatteryLevelRaw; }
    const std::optional<std::int32_t>& BatteryLevelPercent() const { return fields_.BatteryLevelPercent; }
    const std::optional<bool>& AcAdapterConnected() const { return fields_.AcAdapterConnected; }
    const std::optional<std::uint32_t>& BatteryQualityRaw() const { return fields_.BatteryQualityRaw; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraHealthPowerInfo& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
