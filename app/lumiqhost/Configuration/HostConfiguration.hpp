#pragma once
// The application host's configuration: a flat map from key paths (sections joined with ":", such as
// "Logging:Level") to values, keys compared without regard to ASCII case. A key may be present without a
// value (a JSON null, an empty object or array in a settings file). Built once at start-up by
// HostConfigurationBuilder and read-only afterwards, so any thread may read it.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Lumiqhost::Configuration {

class HostConfiguration {
  public:
    // Sets or replaces the entry of `key` (the later source wins).
    void Set(std::string_view key, std::optional<std::string> value);

    // The value of exactly this key path; none when the key is absent or has no value.
    std::optional<std::string> GetValue(std::string_view key) const;
    bool ContainsKey(std::string_view key) const;

    // True when the configuration holds at least one key.
    bool HasChildren() const noexcept { return !entries_.empty(); }
    std::size_t Count() const noexcept { return entries_.size(); }

  private:
    struct CaseInsensitiveLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };

    std::map<std::string, std::optional<std::string>, CaseInsensitiveLess> entries_;
};

}  // namespace Lumiqhost::Configuration
