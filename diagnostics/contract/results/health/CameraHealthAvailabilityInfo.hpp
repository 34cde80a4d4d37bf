#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Health {

// Whether the camera can shoot: busy answer, availability, shots left (absent
// when the read failed) and the busy reason.
class CameraHealthAvailabilityInfo final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        bool CameraConnected{};
        bool IsBusy{};
        bool ShootingAvailable{};
        std::optional<std::uint32_t> AvailableShots{};
        std::optional<std::string> BusyReason{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraHealthAvailabilityInfo() = default;
    CameraHealthAvailabilityInfo(bool cameraConnected, bool isBusy, bool shootingAvailable,
                                 std::optional<std::uint32_t> availableShots,
                                 std::optional<std::string> busyReason);
    explicit CameraHealthAvailabilityInfo(Fields fields) : fields_(std::move(fields)) {}

    bool CameraConnected() const { return fields_.CameraConnected; }
    bool IsBusy() const { return fields_.IsBusy; }
    bool ShootingAvailable() const { return fields_.ShootingAvailable; }
    const std::optional<std::uint32_t>& AvailableShots() const { return fields_.AvailableShots; }
    const std::optional<std::string>& BusyReason() const { return fields_.BusyReason; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraHealthAvailabilityInfo& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
