#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "diagnostics/contract/json/RawJson.hpp"

namespace Lumiqhost::Diagnostics::Services {

// The "volumeName" parameter of the storage, download and speed-test methods, and the camera volume it
// names. Stateless; any thread; never throws for unusable input (it gives none).
class VolumeNameResolver {
  public:
    // The member "volumeName" (exact name) of a parameters object when it is a non-empty string, as it
    // is (no trimming); none for absent parameters, a non-object, a missing member, a non-string or "".
    static std::optional<std::string> TryParseVolumeName(
        const std::optional<Contracts::Json::RawJson>& parameters);

    // The first volume of `volumes` whose name equals `volumeName` ignoring ASCII case; none without one.
    static std::shared_ptr<Canon::State::CameraVolumeInfo> TryGetVolumeByName(
        const Canon::State::CameraListItem::VolumeList& volumes, std::string_view volumeName);
};

}  // namespace Lumiqhost::Diagnostics::Services
