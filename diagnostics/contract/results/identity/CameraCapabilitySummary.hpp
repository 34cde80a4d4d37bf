#pragma once

#include <cstdint>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

// Support counts of the three probe groups and their total of unsupported ones.
class CameraCapabilitySummary final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t BodyFull{};
        std::int32_t BodyPartial{};
        std::int32_t BodyUnsupported{};
        std::int32_t LensFull{};
        std::int32_t LensPartial{};
        std::int32_t LensUnsupported{};
        std::int32_t DynamicFull{};
        std::int32_t DynamicPartial{};
        std::int32_t DynamicUnsupported{};
        std::int32_t UnsupportedCount{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraCapabilitySummary() = default;
    CameraCapabilitySummary(std::int32_t bodyFull, std::int32_t bodyPartial, std::int32_t bodyUnsupported,
                            std::int32_t lensFull, std::int32_t lensPartial, std::int32_t lensUnsupported,
                            std::int32_t dynamicFull, std::int32_t dynamicPartial,
                            std::int32_t dynamicUnsupported, std::int32_t unsupportedCount);
    explicit CameraCapabilitySummary(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t BodyFull() const { return fields_.BodyFull; }
    std::int32_t BodyPartial() const { return fields_.BodyPartial; }
    std::int32_t BodyUnsupported() const { return fields_.BodyUnsupported; }
    std::int32_t LensFull() const { return fields_.LensFull; }
    std::int32_t LensPartial() const { return fields_.LensPartial; }
    std::int32_t LensUnsupported() const { return fields_.LensUnsupported; }
    std::int32_t DynamicFull() const { return fields_.DynamicFull; }
    std::int32_t DynamicPartial() const { return fields_.DynamicPartial; }
    std::int32_t DynamicUnsupported() const { return fields_.DynamicUnsupported; }
    std::int32_t UnsupportedCount() const { return fields_.UnsupportedCount; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraCapabilitySummary& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
