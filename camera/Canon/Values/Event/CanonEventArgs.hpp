/*
 * Packs four differently shaped SDK events into one small value: a kind and three 32-bit words.
 * The named factories decide which words carry data and fill the others with 0, so a reader should
 * check the kind before giving a 0 any meaning. Because everything is constexpr and held by value,
 * copies share nothing.
 */
#pragma once

#include <cstdint>

#include "camera/Canon/Values/Event/CanonEventKind.hpp"

namespace Lumiqhost::Canon::Values::Event {

// What one SDK event said, as an immutable value passed by value. Members a kind does not have are 0.
// The object reference of an object event travels in its pending record, not here.
class CanonEventArgs {
  public:
    static constexpr CanonEventArgs ForProperty(std::uint32_t eventCode, std::uint32_t propertyId,
                                                std::uint32_t parameter) noexcept {
        return CanonEventArgs(CanonEventKind::Property, eventCode, propertyId, parameter);
    }
    static constexpr CanonEventArgs ForObject(std::uint32_t eventCode) noexcept {
        return CanonEventArgs(CanonEventKind::Object, eventCode, 0, 0);
    }
    static constexpr CanonEventArgs ForState(std::uint32_t eventCode, std::uint32_t parameter) noexcept {
        return CanonEventArgs(CanonEventKind::State, eventCode, 0, parameter);
    }
    // The percentage travels in the parameter word and the event code stays 0, so 40 percent reads
    // back as Parameter() == 40.
    static constexpr CanonEventArgs ForDownloadProgress(std::uint32_t percent) noexcept {
        return CanonEventArgs(CanonEventKind::DownloadProgress, 0, 0, percent);
    }

    constexpr CanonEventKind Kind() const noexcept { return kind_; }
    constexpr std::uint32_t EventCode() const noexcept { return eventCode_; }
    constexpr std::uint32_t PropertyId() const noexcept { return propertyId_; }
    constexpr std::uint32_t Parameter() const noexcept { return parameter_; }

    // Compares the kind as well as the three words: ForObject(0) and ForDownloadProgress(0) hold
    // the same zeros but are not equal.
    friend constexpr bool operator==(const CanonEventArgs&, const CanonEventArgs&) = default;

  private:
    // Private, so new combinations of words are made only through the factories above, which keep
    // the unused ones at 0.
    constexpr CanonEventArgs(CanonEventKind kind, std::uint32_t eventCode, std::uint32_t propertyId,
                             std::uint32_t parameter) noexcept
        : kind_(kind), eventCode_(eventCode), propertyId_(propertyId), parameter_(parameter) {}

    CanonEventKind kind_;
    std::uint32_t eventCode_;
    std::uint32_t propertyId_;
    std::uint32_t parameter_;
};

}  // namespace Lumiqhost::Canon::Values::Event
