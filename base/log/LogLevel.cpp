#include "base/log/LogLevel.hpp"

#include <array>

namespace Lumiq::Log {

namespace {

constexpr std::array<std::string_view, 7> kShortNames = {"VRB", "DBG", "INF", "WRN", "ERR", "FTL", ""};
constexpr std::array<std::string_view, 7> kLongNames = {"Verbose", "Debug", "Information", "Warning", "Error",
                                                        "Fatal",   ""};

std::size_t IndexOf(LogLevel level) noexcept {
    auto index = static_cast<std::size_t>(level);
    return index < kShortNames.size() ? index : kShortNames.size() - 1;
}

}  // namespace

std::string_view ToShortName(LogLevel level) noexcept {
    return kShortNames[IndexOf(level)];
}

std::string_view ToLongName(LogLevel level) noexcept {
    return kLongNames[IndexOf(level)];
}

}  // namespace Lumiq::Log
