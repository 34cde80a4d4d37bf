#pragma once

#include <cstdint>
#include <string>

namespace Lumiqhost::Diagnostics::Features::Identity {

// One camera property to probe: its group ("body", "lens" or "dynamic"), its display name and its SDK
// property id. A plain immutable value with value equality; any thread.
struct PropertySpec {
    std::string Category;
    std::string Name;
    std::uint32_t PropertyId = 0;

    bool operator==(const PropertySpec&) const = default;
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
