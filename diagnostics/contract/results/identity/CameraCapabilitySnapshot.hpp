#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilityPropertySnapshot.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

// One probe group (body, lens or dynamic): its counts and the probe results in
// probing order.
class CameraCapabilitySnapshot final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t ProbedCount{};
        std::int32_t SupportedCount{};
        std::int32_t FullSupportCount{};
        std::int32_t PartialSupportCount{};
        std::int32_t UnsupportedCount{};
        std::vector<CameraCapabilityPropertySnapshot> Properties{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraCapabilitySnapshot() = default;
    CameraCapabilitySnapshot(std::int32_t probedCount, std::int32_t supportedCount,
                             std::int32_t fullSupportCount, std::int32_t partialSupportCount,
                             std::int32_t unsupportedCount,
                             std::vector<CameraCapabilityPropertySnapshot> properties);
    explicit CameraCapabilitySnapshot(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t ProbedCount() const { return fields_.ProbedCount; }
    std::int32_t SupportedCount() const { return fields_.SupportedCount; }
    std::int32_t FullSupportCount() const { return fields_.FullSupportCount; }
    std::int32_t PartialSupportCount() const { return fields_.PartialSupportCount; }
    std::int32_t UnsupportedCount() const { return fields_.UnsupportedCount; }
    const std::vector<CameraCapabilityPropertySnapshot>& Properties() const { return fields_.Properties; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraCapabilitySnapshot& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
