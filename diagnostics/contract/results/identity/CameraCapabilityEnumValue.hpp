#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

// One labelled descriptor value.
class CameraCapabilityEnumValue final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t Value{};
        std::string Label{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraCapabilityEnumValue() = default;
    CameraCapabilityEnumValue(std::int32_t value, std::string label);
    explicit CameraCapabilityEnumValue(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t Value() const { return fields_.Value; }
    const std::string& Label() const { return fields_.Label; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraCapabilityEnumValue& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
