#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace LumiqServerApi::Abstraction::Response {

// One storage volume of a camera: its label, its capacity and its free space in
// bytes. Implemented by VolumeInfo and by the camera layer's own volume record;
// only a VolumeInfo can be written by the socket codec.
class IVolumeInfo {
  public:
    virtual ~IVolumeInfo() = default;

    virtual const std::optional<std::string>& Name() const = 0;
    virtual std::uint64_t Size() const = 0;
    virtual std::uint64_t FreeSpace() const = 0;

  protected:
    IVolumeInfo() = default;
    IVolumeInfo(const IVolumeInfo&) = default;
    IVolumeInfo& operator=(const IVolumeInfo&) = default;
};

}  // namespace LumiqServerApi::Abstraction::Response
