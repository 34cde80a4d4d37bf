#include "sdk/Canon/Values/Prop/PropertyValueLabels.hpp"

#include <fmt/format.h>

#include <stdexcept>

namespace Lumiqhost::Canon::Values::Prop {

PropertyValueLabels::PropertyValueLabels(
    std::initializer_list<std::pair<std::uint32_t, std::string_view>> rows) {
    labels_.reserve(rows.size());
    for (const auto& [code, label] : rows) {
        if (!labels_.emplace(code, label).second) {
            throw std::logic_error(fmt::format("Duplicate property value code 0x{:X}", code));
        }
    }
}

std::optional<std::string_view> PropertyValueLabels::TryGetLabel(std::uint32_t code) const {
    const auto found = labels_.find(code);
    if (found == labels_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace Lumiqhost::Canon::Values::Prop
