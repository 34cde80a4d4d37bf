#include "app/lumiqhost/Configuration/HostConfiguration.hpp"

#include <algorithm>

namespace Lumiqhost::Configuration {

namespace {

char FoldAscii(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool HostConfiguration::CaseInsensitiveLess::operator()(std::string_view a,
                                                        std::string_view b) const noexcept {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldAscii(x)) < static_cast<unsigned char>(FoldAscii(y));
    });
}

void HostConfiguration::Set(std::string_view key, std::optional<std::string> value) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second = std::move(value);
    } else {
        entries_.emplace(std::string(key), std::move(value));
    }
}

std::optional<std::string> HostConfiguration::GetValue(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool HostConfiguration::ContainsKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

}  // namespace Lumiqhost::Configuration
