#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "sdk/EDSDKLib/Utils/ErrorMappingRows.hpp"

namespace EDSDKLib::Utils {

const std::unordered_map<std::uint32_t, std::string_view>& ErrorMapping::Map() {
    static const std::unordered_map<std::uint32_t, std::string_view> map = [] {
        std::unordered_map<std::uint32_t, std::string_view> built;
        for (const ErrorMappingRow& row : ErrorMappingRows()) {
            if (!built.emplace(row.Code, row.Name).second) {
                throw std::logic_error(fmt::format("Duplicate SDK error code 0x{:X}", row.Code));
            }
        }
        return built;
    }();
    return map;
}

std::string ErrorMapping::ToErrorName(std::uint32_t code) {
    const auto& map = Map();
    const auto found = map.find(code);
    if (found != map.end()) {
        return std::string(found->second);
    }
    return fmt::format("UnknownError (0x{:08X})", code);
}

}  // namespace EDSDKLib::Utils
