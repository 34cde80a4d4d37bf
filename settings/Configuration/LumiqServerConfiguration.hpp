#pragma once
// The settings record with its defaults. Made by GetLumiqServerConfiguration (ConfigurationExtensions)
// from the host configuration; the setters exist for the binding and for tests.

#include "settings/Configuration/ILumiqServerConfiguration.hpp"

namespace Lumiqhost::Configuration {

class LumiqServerConfiguration final : public ILumiqServerConfiguration {
  public:
    static constexpr Lumiqhost::Configuration::RunMode kDefaultRunMode =
        Lumiqhost::Configuration::RunMode::ServerOnly;
    static constexpr std::uint16_t kDefaultPort = 6000;
    static constexpr LumiqServerLogLevel kDefaultLogLevel = LumiqServerLogLevel::Info;
    static constexpr std::int32_t kDefaultCameraKeepAliveIntervalSeconds = 30;
    static constexpr std::int32_t kDefaultCommandTimeoutSeconds = 40;
    static constexpr std::int32_t kDefaultEdsdkWatchdogTimeoutSeconds = 60;
    static constexpr std::int32_t kDefaultEdsdkWatchdogAbortGraceSeconds = 5;
    static constexpr std::int32_t kDefaultSdkShutdownTimeoutSeconds = 15;

    Lumiqhost::Configuration::RunMode RunMode() const noexcept override { return runMode_; }
    std::uint16_t Port() const noexcept override { return port_; }
    LumiqServerLogLevel LogLevel() const noexcept override { return logLevel_; }
    const std::optional<std::string>& ScriptPath() const noexcept override { return scriptPath_; }
    std::int32_t CameraKeepAliveIntervalSeconds() const noexcept override {
        return cameraKeepAliveIntervalSeconds_;
    }
    std::int32_t CommandTimeoutSeconds() const noexcept override { return commandTimeoutSeconds_; }
    std::int32_t EdsdkWatchdogTimeoutSeconds() const noexcept override {
        return edsdkWatchdogTimeoutSeconds_;
    }
    std::int32_t EdsdkWatchdogAbortGraceSeconds() const noexcept override {
        return edsdkWatchdogAbortGraceSeconds_;
    }
    std::int32_t SdkShutdownTimeoutSeconds() const noexcept override { return sdkShutdownTimeoutSeconds_; }
    const std::array<std::uint32_t, 6>& HiddenPropertyAccessCodes() const noexcept override {
        return hiddenPropertyAccessCodes_;
    }

    void SetRunMode(Lumiqhost::Configuration::RunMode value) noexcept { runMode_ = value; }
    void SetPort(std::uint16_t value) noexcept { port_ = value; }
    void SetLogLevel(LumiqServerLogLevel value) noexcept { logLevel_ = value; }
    void SetScriptPath(std::optional<std::string> value) { scriptPath_ = std::move(value); }
    void SetCameraKeepAliveIntervalSeconds(std::int32_t value) noexcept {
        cameraKeepAliveIntervalSeconds_ = value;
    }
    void SetCommandTimeoutSeconds(std::int32_t value) noexcept { commandTimeoutSeconds_ = value; }
    void SetEdsdkWatchdogTimeoutSeconds(std::int32_t value) noexcept { edsdkWatchdogTimeoutSeconds_ = value; }
    void SetEdsdkWatchdogAbortGraceSeconds(std::int32_t value) noexcept {
        edsdkWatchdogAbortGraceSeconds_ = value;
    }
    void SetSdkShutdownTimeoutSeconds(std::int32_t value) noexcept { sdkShutdownTimeoutSeconds_ = value; }
    void SetHiddenPropertyAccessCode(std::size_t index, std::uint32_t value) noexcept {
        hiddenPropertyAccessCodes_.at(index) = value;
    }

  private:
    Lumiqhost::Configuration::RunMode runMode_ = kDefaultRunMode;
    std::uint16_t port_ = kDefaultPort;
    LumiqServerLogLevel logLevel_ = kDefaultLogLevel;
    std::optional<std::string> scriptPath_;
    std::int32_t cameraKeepAliveIntervalSeconds_ = kDefaultCameraKeepAliveIntervalSeconds;
    std::int32_t commandTimeoutSeconds_ = kDefaultCommandTimeoutSeconds;
    std::int32_t edsdkWatchdogTimeoutSeconds_ = kDefaultEdsdkWatchdogTimeoutSeconds;
    std::int32_t edsdkWatchdogAbortGraceSeconds_ = kDefaultEdsdkWatchdogAbortGraceSeconds;
    std::int32_t sdkShutdownTimeoutSeconds_ = kDefaultSdkShutdownTimeoutSeconds;
    std::array<std::uint32_t, 6> hiddenPropertyAccessCodes_{};  // 0 each by default
};

}  // namespace Lumiqhost::Configuration
