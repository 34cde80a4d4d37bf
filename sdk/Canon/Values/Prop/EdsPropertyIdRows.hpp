#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Lumiqhost::Canon::Values::Prop {

// One row of the SDK property-id table: id and name, in the order the table is built.
struct EdsPropertyIdRow {
    std::uint32_t Id;
    std::string_view Name;
};

std::span<const EdsPropertyIdRow> EdsPropertyIdRows() noexcept;

}  // namespace Lumiqhost::Canon::Values::Prop
