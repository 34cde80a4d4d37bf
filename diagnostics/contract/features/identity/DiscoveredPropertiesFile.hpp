#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/OrderedMap.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

// Content of the discovered-properties file: the format version and, per camera
// model key, the property ids its cameras announced. Read back as well as written;
// a missing "version" reads as 0, a missing or null map and null id arrays as
// absent.
class DiscoveredPropertiesFile final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t Version{};
        std::optional<Contracts::Json::OrderedMap<std::optional<std::vector<std::uint32_t>>>> PerCamera{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiscoveredPropertiesFile() = default;
    DiscoveredPropertiesFile(
        std::int32_t version,
        std::optional<Contracts::Json::OrderedMap<std::optional<std::vector<std::uint32_t>>>> perCamera);
    explicit DiscoveredPropertiesFile(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t Version() const { return fields_.Version; }
    const std::optional<Contracts::Json::OrderedMap<std::optional<std::vector<std::uint32_t>>>>& PerCamera()
        const {
        return fields_.PerCamera;
    }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiscoveredPropertiesFile& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
