#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/coord/CancellationToken.hpp"
#include "camera/Canon/Operations/ICanonVolumeOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraVolumeInfo.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"

namespace Lumiqhost::Diagnostics::Services {

// What the methods that work on the camera's cards share: the camera's volumes listed again, then the
// first of them whose name equals the wanted one ignoring ASCII case; "internal_error" ("Failed to list
// volumes: " + the listing's message) or "volume_not_found" ("No volume matched '<name>'.") answered
// when that fails. Stateless; request thread. A cancelled token raises OperationCanceledException.
class NamedVolumeRequirement {
  public:
    // Lists the camera's volumes into it afresh; false after answering `id` with the failed listing.
    static bool RequireListedVolumes(Canon::Operations::ICanonVolumeOperation& volumes,
                                     const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                     Protocol::IDiagnosticsResponseWriter& writer, const std::string& id,
                                     const Lumiq::Coord::CancellationToken& token);

    // The volume; none after answering `id`.
    static std::shared_ptr<Canon::State::CameraVolumeInfo> RequireNamedVolume(
        Canon::Operations::ICanonVolumeOperation& volumes,
        const std::shared_ptr<Canon::State::CameraListItem>& camera, std::string_view volumeName,
        Protocol::IDiagnosticsResponseWriter& writer, const std::string& id,
        const Lumiq::Coord::CancellationToken& token);
};

}  // namespace Lumiqhost::Diagnostics::Services
