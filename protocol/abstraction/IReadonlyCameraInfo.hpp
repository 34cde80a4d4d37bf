#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "protocol/abstraction/ICamera.hpp"
#include "protocol/abstraction/enum/CameraStateType.hpp"
#include "protocol/abstraction/enum/NextImageStateType.hpp"

namespace LumiqServerApi::Abstraction {

// One camera as the camera layer knows it: identity, device information, state and
// the settings of its next download.
class IReadonlyCameraInfo {
  public:
    virtual ~IReadonlyCameraInfo() = default;

    virtual const std::shared_ptr<const ICamera>& Camera() const = 0;
    virtual const std::optional<std::string>& CameraBodyIdentification() const = 0;
    virtual const std::optional<std::string>& CameraDescription() const = 0;
    virtual const std::optional<std::string>& CameraPort() const = 0;
    virtual Enum::CameraStateType CameraState() const = 0;
    virtual std::uint32_t DeviceType() const = 0;
    virtual const std::optional<std::string>& NextImageFile() const = 0;
    virtual const std::optional<std::string>& NextImagePath() const = 0;
    [[deprecated("Internal server value use it as needed")]] virtual Enum::NextImageStateType NextImageState()
        const = 0;

  protected:
    IReadonlyCameraInfo() = default;
    IReadonlyCameraInfo(const IReadonlyCameraInfo&) = default;
    IReadonlyCameraInfo& operator=(const IReadonlyCameraInfo&) = default;
};

}  // namespace LumiqServerApi::Abstraction
