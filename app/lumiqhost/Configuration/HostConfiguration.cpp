/*
 * Stores the configuration in an ordered map whose comparison ignores ASCII case, so "Port" and
 * "PORT" reach the same entry.
 */
#include "app/lumiqhost/Configuration/HostConfiguration.hpp"

#include "base/text/AsciiCase.hpp"

namespace Lumiqhost::Configuration {

bool HostConfiguration::CaseInsensitiveLess::operator()(std::string_view a,
                                                        std::string_view b) const noexcept {
    return Lumiq::Text::CompareIgnoreCaseAscii(a, b) < 0;
}

void HostConfiguration::Set(std::string_view key, std::optional<std::string> value) {
    // Looks up before inserting, so a replaced entry takes the new value but keeps the spelling of
    // its first key.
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
    // May itself be empty, for a key without a value.
    return it->second;
}

bool HostConfiguration::ContainsKey(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

}  // namespace Lumiqhost::Configuration
