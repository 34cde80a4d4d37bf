#pragma once

#include <cstdint>

#include "sdk/EDSDKLib/EdsdkTypes.hpp"

namespace Lumiqhost::Canon {

// The SDK callbacks of the camera layer. The four getters give plain functions for registration; each
// getter returns the same function every time, valid for the whole process. A registered function finds
// the handlers its context value serves (through the process's context registry) and runs the matching
// body there. Callbacks run on whatever thread the SDK calls them on; a body makes no SDK call, never
// waits, and never lets an exception out (it answers 2, EDS_ERR_INTERNAL_ERROR, instead).
class ICanonEventHandlers {
  public:
    virtual ~ICanonEventHandlers() = default;

    virtual EDSDKLib::EdsPropertyEventHandler PropertyEventHandler() const noexcept = 0;
    virtual EDSDKLib::EdsObjectEventHandler ObjectEventHandler() const noexcept = 0;
    virtual EDSDKLib::EdsStateEventHandler CameraStateEventHandler() const noexcept = 0;
    virtual EDSDKLib::EdsProgressCallback MovieDownloadProgressCallback() const noexcept = 0;

    // The bodies behind the registered functions; `context` is the value the SDK passed back.
    virtual std::uint32_t OnPropertyEvent(std::uint32_t event, std::uint32_t propertyId,
                                          std::uint32_t parameter, void* context) noexcept = 0;
    virtual std::uint32_t OnObjectEvent(std::uint32_t event, EDSDKLib::EdsRef objectRef,
                                        void* context) noexcept = 0;
    virtual std::uint32_t OnCameraStateEvent(std::uint32_t event, std::uint32_t parameter,
                                             void* context) noexcept = 0;
    virtual std::uint32_t OnMovieDownloadProgress(std::uint32_t percent, void* context,
                                                  std::int32_t* cancel) noexcept = 0;
};

}  // namespace Lumiqhost::Canon
