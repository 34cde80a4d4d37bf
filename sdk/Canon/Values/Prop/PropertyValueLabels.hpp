#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Lumiqhost::Canon::Values::Prop {

// A read-only map from a property's value codes to their labels. Built once and then only read, so any
// thread may read it without a lock. What to show for a code without a label is the caller's choice.
class PropertyValueLabels {
  public:
    // Throws std::logic_error when two rows share a code.
    PropertyValueLabels(std::initializer_list<std::pair<std::uint32_t, std::string_view>> rows);

    std::optional<std::string_view> TryGetLabel(std::uint32_t code) const;
    const std::unordered_map<std::uint32_t, std::string_view>& Map() const noexcept { return labels_; }
    std::size_t Count() const noexcept { return labels_.size(); }

  private:
    std::unordered_map<std::uint32_t, std::string_view> labels_;
};

}  // namespace Lumiqhost::Canon::Values::Prop
