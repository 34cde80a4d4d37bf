#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

// The discovered-properties file: its full path and whether it existed.
class CameraIdentityDynamicState final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string DiscoveredPropertiesPath{};
        bool DiscoveredPropertiesFileExists{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraIdentityDynamicState() = default;
    CameraIdentityDynamicState(std::string discoveredPropertiesPath, bool discoveredPropertiesFileExists);
    explicit CameraIdentityDynamicState(Fields fields) : fields_(std::move(fields)) {}

    const std::string& DiscoveredPropertiesPath() const { return fields_.DiscoveredPropertiesPath; }
    bool DiscoveredPropertiesFileExists() const { return fields_.DiscoveredPropertiesFileExists; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraIdentityDynamicState& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
