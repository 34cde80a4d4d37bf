/*
 * Builds the protocol response record for one model volume from its name, size and free space; the
 * SDK reference, storage type and access flags are not carried over.
 */
#pragma once

#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "protocol/response/VolumeInfo.hpp"

namespace Lumiqhost::Canon::State {

// The volume_list record of a model volume.
struct CameraVolumeInfoExtensions {
    static LumiqServerApi::Response::VolumeInfo ToResponseVolumeInfo(const CameraVolumeInfo& volume) {
        return LumiqServerApi::Response::VolumeInfo(
            {.Name = volume.Name(), .Size = volume.Size(), .FreeSpace = volume.FreeSpace()});
    }
};

}  // namespace Lumiqhost::Canon::State
