#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace EDSDKLib::Utils {

// One row of the SDK error-name table.
struct ErrorMappingRow {
    std::uint32_t Code;
    std::string_view Name;
};

std::span<const ErrorMappingRow> ErrorMappingRows() noexcept;

}  // namespace EDSDKLib::Utils
