/*
 * Refreshes a camera's volume list, picks a volume by name and answers the request itself when
 * either step fails. RequireNamedVolume runs RequireListedVolumes first and then searches the
 * camera's own list, so the order of the two matters. A false or null return means an error was
 * already written for the id, and the caller must not write another.
 */
#include "diagnostics/engine/Services/NamedVolumeRequirement.hpp"

#include "diagnostics/engine/Services/VolumeNameResolver.hpp"

namespace Lumiqhost::Diagnostics::Services {

bool NamedVolumeRequirement::RequireListedVolumes(Canon::Operations::ICanonVolumeOperation& volumes,
                                                  const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                                  Protocol::IDiagnosticsResponseWriter& writer,
                                                  const std::string& id,
                                                  const Lumiq::Coord::CancellationToken& token) {
    const auto listed = volumes.ListVolumesAsync(camera, token);
    if (listed.IsFailure()) {
        writer.WriteErrorAsync(id, "internal_error", "Failed to list volumes: " + listed.Message());
        return false;
    }
    return true;
}

std::shared_ptr<Canon::State::CameraVolumeInfo> NamedVolumeRequirement::RequireNamedVolume(
    Canon::Operations::ICanonVolumeOperation& volumes,
    const std::shared_ptr<Canon::State::CameraListItem>& camera, std::string_view volumeName,
    Protocol::IDiagnosticsResponseWriter& writer, const std::string& id,
    const Lumiq::Coord::CancellationToken& token) {
    // The failed listing has been answered, so going on to the search could add a second error for
    // the same id.
    if (!RequireListedVolumes(volumes, camera, writer, id, token)) {
        return nullptr;
    }
    // Searches the list held by the camera, not the listing's return value, which is used for
    // success and message alone.
    auto volume = VolumeNameResolver::TryGetVolumeByName(camera->Volumes(), volumeName);
    if (!volume) {
        writer.WriteErrorAsync(id, "volume_not_found",
                               "No volume matched '" + std::string(volumeName) + "'.");
    }
    return volume;
}

}  // namespace Lumiqhost::Diagnostics::Services
