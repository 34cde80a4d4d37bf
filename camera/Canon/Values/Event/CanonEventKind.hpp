#pragma once

#include <cstdint>

namespace Lumiqhost::Canon::Values::Event {

// The kinds of SDK events, as flags: observers select events by a mask of them.
enum class CanonEventKind : std::uint32_t {
    None = 0,
    Property = 1,
    Object = 2,
    State = 4,
    DownloadProgress = 8,
    All = 15,
};

constexpr CanonEventKind operator|(CanonEventKind a, CanonEventKind b) noexcept {
    return static_cast<CanonEventKind>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr CanonEventKind operator&(CanonEventKind a, CanonEventKind b) noexcept {
    return static_cast<CanonEventKind>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
// True when `mask` selects every kind in `kind`.
constexpr bool HasFlag(CanonEventKind mask, CanonEventKind kind) noexcept {
    return (mask & kind) == kind;
}

}  // namespace Lumiqhost::Canon::Values::Event
