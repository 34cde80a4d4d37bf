#pragma once

#include <optional>
#include <string>

#include "base/text/AsciiWhiteSpace.hpp"

namespace Lumiqhost::Command {

// Checks on the optional texts of a request: absent, empty and white-space-only texts count alike as
// blank; a text holding a NUL character would name a shorter path in a system call than the one asked
// for. Stateless; safe from any thread; throws nothing.
struct OptionalText {
    static bool IsNullOrWhiteSpace(const std::optional<std::string>& text) noexcept {
        return !text.has_value() || Lumiq::Text::IsAsciiBlank(*text);
    }

    static bool ContainsNul(const std::optional<std::string>& text) noexcept {
        return text.has_value() && text->find('\0') != std::string::npos;
    }
};

}  // namespace Lumiqhost::Command
