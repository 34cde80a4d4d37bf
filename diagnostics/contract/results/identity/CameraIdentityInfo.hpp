#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

// Identity of the active camera; any of the four texts may be absent.
class CameraIdentityInfo final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t ActiveCameraIndex{};
        std::optional<std::string> Model{};
        std::optional<std::string> Port{};
        std::optional<std::string> SerialNumber{};
        std::optional<std::string> FirmwareVersion{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraIdentityInfo() = default;
    CameraIdentityInfo(std::int32_t activeCameraIndex, std::optional<std::string> model,
                       std::optional<std::string> port, std::optional<std::string> serialNumber,
                       std::optional<std::string> firmwareVersion);
    explicit CameraIdentityInfo(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t ActiveCameraIndex() const { return fields_.ActiveCameraIndex; }
    const std::optional<std::string>& Model() const { return fields_.Model; }
    const std::optional<std::string>& Port() const { return fields_.Port; }
    const std::optional<std::string>& SerialNumber() const { return fields_.SerialNumber; }
    const std::optional<std::string>& FirmwareVersion() const { return fields_.FirmwareVersion; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraIdentityInfo& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
