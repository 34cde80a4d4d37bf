#pragma once

#include <cstdint>

namespace LumiqServerApi::Abstraction {

// A camera of the current camera list, named by its index and the list's creation
// time (milliseconds since 1970). A camera is found by CameraId and ServiceId alone.
class ICamera {
  public:
    virtual ~ICamera() = default;

    virtual std::uint32_t CameraId() const = 0;
    virtual bool Invalidated() const = 0;
    virtual std::int64_t ServiceId() const = 0;

  protected:
    ICamera() = default;
    ICamera(const ICamera&) = default;
    ICamera& operator=(const ICamera&) = default;
};

}  // namespace LumiqServerApi::Abstraction
