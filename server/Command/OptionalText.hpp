#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace Lumiqhost::Command {

// Checks on the optional texts of a request: absent, empty and white-space-only texts count alike as
// blank; a text holding a NUL character would name a shorter path in a system call than the one asked
// for. Stateless; safe from any thread; throws nothing.
struct OptionalText {
    static bool IsNullOrWhiteSpace(const std::optional<std::string>& text) noexcept {
        return !text.has_value() || std::all_of(text->begin(), text->end(), [](char c) {
            return std::isspace(static_cast<unsigned char>(c)) != 0;
        });
    }

    static bool ContainsNul(const std::optional<std::string>& text) noexcept {
        return text.has_value() && text->find('\0') != std::string::npos;
    }
};

}  // namespace Lumiqhost::Command
