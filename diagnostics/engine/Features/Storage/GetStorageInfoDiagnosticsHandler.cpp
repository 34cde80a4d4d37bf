/*
 * Reports the volumes of the active camera with their space and write access. ExecuteAsync first
 * has the volumes listed through the volume operation, then reads them from the camera item, so
 * the listing must succeed before the loop runs. Each reported volume becomes one entry of the
 * result, with its sizes passed through ClampToInt64.
 */
#include "diagnostics/engine/Features/Storage/GetStorageInfoDiagnosticsHandler.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/text/AsciiCase.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "diagnostics/contract/results/storage/StorageInfoResult.hpp"
#include "diagnostics/engine/Services/ActiveCameraRequirement.hpp"
#include "diagnostics/engine/Services/NamedVolumeRequirement.hpp"
#include "diagnostics/engine/Services/VolumeNameResolver.hpp"
#include "edsdk/EDSDK.h"

namespace Lumiqhost::Diagnostics::Features::Storage {

using Contracts::Results::Storage::StorageVolumeInfo;

GetStorageInfoDiagnosticsHandler::GetStorageInfoDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : GetStorageInfoDiagnosticsHandler(Collaborators{services.CameraState, services.Camera.VolumeOperation}) {
}

GetStorageInfoDiagnosticsHandler::GetStorageInfoDiagnosticsHandler(Collaborators collaborators)
    : c_(std::move(collaborators)) {}

std::optional<Contracts::Json::OrderedMap<std::string>> GetStorageInfoDiagnosticsHandler::ParameterSchema()
    const {
    // The "?" marks the filter as optional: a request without it is valid and gets all volumes.
    return Contracts::Json::OrderedMap<std::string>{{"volumeName", "string?"}};
}

// Compares as unsigned before converting, because a plain cast would turn 9223372036854775808 into
// a negative size. The largest signed value itself still converts unchanged.
std::int64_t GetStorageInfoDiagnosticsHandler::ClampToInt64(std::uint64_t bytes) noexcept {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    return bytes > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(bytes);
}

void GetStorageInfoDiagnosticsHandler::ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                                                    Protocol::IDiagnosticsResponseWriter& writer,
                                                    const Lumiq::Coord::CancellationToken& token) {
    const std::string id = request.Id().value_or(std::string());
    const auto camera = Services::ActiveCameraRequirement::RequireActiveCamera(*c_.CameraState, writer, id);
    if (!camera) {
        return;
    }
    // No value here means no filter, not an error, unlike in the download handler, where the same
    // parser's empty result refuses the request.
    const auto filter = Services::VolumeNameResolver::TryParseVolumeName(request.Parameters());
    if (!Services::NamedVolumeRequirement::RequireListedVolumes(*c_.Volumes, camera, writer, id, token)) {
        return;
    }
    std::vector<StorageVolumeInfo> volumes;
    // Read only after the listing above, so that the entries come from this request's listing and
    // not an earlier one.
    const auto all = camera->Volumes();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& volume = *all[i];
        const std::string name = volume.Name().value_or(std::string());
        // Skipping does not renumber: with volumes "CF" and "SD", the filter "sd" reports one
        // entry with index 1. A filter that matches nothing leads to a normal response with an
        // empty list.
        if (filter && !Lumiq::Text::EqualsIgnoreCaseAscii(name, *filter)) {
            continue;
        }
        // Any access value other than these two, read-only included, is reported as not writable.
        const bool writable = volume.Access() == kEdsAccess_Write || volume.Access() == kEdsAccess_ReadWrite;
        volumes.emplace_back(static_cast<std::int32_t>(i), name, "/DCIM", ClampToInt64(volume.FreeSpace()),
                             ClampToInt64(volume.Size()), writable);
    }
    writer.WriteResponseAsync(id, std::make_shared<Contracts::Results::Storage::StorageInfoResult>(
                                      c_.CameraState->ActiveCameraIndex(), std::move(volumes)));
}

}  // namespace Lumiqhost::Diagnostics::Features::Storage
