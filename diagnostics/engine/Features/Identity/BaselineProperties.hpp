#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Lumiqhost::Diagnostics::Features::Identity {

// One camera property to probe: its group ("body", "lens" or "dynamic"), its display name and its SDK
// property id. A plain immutable value with value equality; any thread.
struct PropertySpec {
    std::string Category;
    std::string Name;
    std::uint32_t PropertyId = 0;

    bool operator==(const PropertySpec&) const = default;
};

// The fixed properties every identity probe reads: 19 of the camera body and 4 of the lens, each named as
// the SDK layer's id table names it. Built once on first use (safe when two threads get there at once),
// then only read. The order of BodySpecs and LensSpecs is the table order; probing, the result arrays and
// the capability profile id all follow it.
class BaselinePropertySpecs {
  public:
    static const std::vector<PropertySpec>& BodySpecs();
    static const std::vector<PropertySpec>& LensSpecs();
    // The ids of both groups: the discovered properties leave these out.
    static const std::set<std::uint32_t>& BaselinePropertyIds();

    // One spec per id, in the given order, with `category` and the SDK layer's name of the id; a repeated
    // id is kept once, at its first place.
    static std::vector<PropertySpec> BuildSpecs(std::string_view category,
                                                std::initializer_list<std::uint32_t> propertyIds);
};

}  // namespace Lumiqhost::Diagnostics::Features::Identity
