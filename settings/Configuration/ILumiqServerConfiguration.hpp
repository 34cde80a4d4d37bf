#pragma once
// The settings record as every part reads it after start-up: one shared, read-only instance.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "settings/Configuration/LumiqServerLogLevel.hpp"
#include "settings/Configuration/RunMode.hpp"

namespace Lumiqhost::Configuration {

class ILumiqServerConfiguration {
  public:
    virtual ~ILumiqServerConfiguration() = default;

    virtual Lumiqhost::Configuration::RunMode RunMode() const noexcept = 0;
    virtual std::uint16_t Port() const noexcept = 0;
    virtual LumiqServerLogLevel LogLevel() const noexcept = 0;
    // None when not configured; an empty text when configured empty.
    virtual const std::optional<std::string>& ScriptPath() const noexcept = 0;
    // For the five time values, 0 or less turns the feature off (see their readers).
    virtual std::int32_t CameraKeepAliveIntervalSeconds() const noexcept = 0;
    virtual std::int32_t CommandTimeoutSeconds() const noexcept = 0;
    virtual std::int32_t EdsdkWatchdogTimeoutSeconds() const noexcept = 0;
    virtual std::int32_t EdsdkWatchdogAbortGraceSeconds() const noexcept = 0;
    virtual std::int32_t SdkShutdownTimeoutSeconds() const noexcept = 0;
    // The access codes of the camera vendor that enable the six hidden camera properties at every open,
    // in the order FixedMovie, ContinuousAfMode, Evf_ViewType, MovieServoAf, AutoPowerOffSetting,
    // TempStatus. Keys: never written to a log or a trace.
    virtual const std::array<std::uint32_t, 6>& HiddenPropertyAccessCodes() const noexcept = 0;
};

}  // namespace Lumiqhost::Configuration
