/*
 * Answers one request with a picture of the active camera: per-property probe results, counts by
 * support level, a profile id, the firmware version and the state of the discovery file.
 * ExecuteAsync drives it all, sending three spec lists (body, lens, dynamic) through
 * ProbeSpecsAsync, then BuildSnapshot and BuildSummary. The raw result vectors are needed twice,
 * first for the profile id and then as the snapshots' content, so they are moved only at the
 * second use. The single answer is written at the very end, so an exception from an earlier step
 * leaves nothing written.
 */
#include "diagnostics/engine/Features/Identity/GetCameraIdentityDiagnosticsHandler.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "camera/Canon/State/CameraListItem.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityDynamicState.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityInfo.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityResult.hpp"
#include "diagnostics/engine/Features/Identity/BaselineProperties.hpp"
#include "diagnostics/engine/Features/Identity/CapabilityProfileIdGenerator.hpp"
#include "protocol/abstraction/PropertyIdType.hpp"

namespace Lumiqhost::Diagnostics::Features::Identity {

namespace {

using Contracts::Results::Identity::CameraCapabilitySnapshot;
using Contracts::Results::Identity::CameraCapabilitySummary;
using Contracts::Results::Identity::CameraIdentityDynamicState;
using Contracts::Results::Identity::CameraIdentityInfo;
using Contracts::Results::Identity::CameraIdentityResult;

// The match is exact and case-sensitive, so a result with any other level text is counted by none
// of the calls in BuildSnapshot.
std::int32_t CountLevel(const std::vector<GetCameraIdentityDiagnosticsHandler::Snapshot>& results,
                        std::string_view level) {
    return static_cast<std::int32_t>(std::count_if(
        results.begin(), results.end(), [level](const GetCameraIdentityDiagnosticsHandler::Snapshot& result) {
            return result.SupportLevel() == level;
        }));
}

// Lets the result carry "no value" instead of an empty text. Text of blanks only is not empty and
// is kept.
std::optional<std::string> NullWhenEmpty(std::string text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

// Looks at the path itself without following a link, so a link whose target is gone still counts
// as existing. The error_code overload keeps a failed lookup from throwing; a path that is not
// there gives false.
bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

GetCameraIdentityDiagnosticsHandler::GetCameraIdentityDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : cameraState_(services.CameraState),
      prober_(services.PropertyProber),
      propertyOperation_(services.Camera.PropertyOperation),
      discovery_(services.PropertyDiscovery) {}

// Results keep the order of the specs, one for each, and an empty list gives an empty vector. An
// exception from the prober, such as a cancellation, leaves the loop and drops the results
// gathered so far.
std::vector<GetCameraIdentityDiagnosticsHandler::Snapshot>
GetCameraIdentityDiagnosticsHandler::ProbeSpecsAsync(
    const std::shared_ptr<Canon::State::CameraListItem>& camera, const std::vector<PropertySpec>& specs,
    const Lumiq::Coord::CancellationToken& token) const {
    std::vector<Snapshot> results;
    results.reserve(specs.size());
    for (const PropertySpec& spec : specs) {
        results.push_back(prober_->ProbePropertyAsync(camera, spec, token));
    }
    return results;
}

// Turns one group's results into counts plus the results themselves. With 3 full, 1 partial and 1
// unsupported it passes probed 5, supported 4 (3 + 1), then 3, 1 and 1.
CameraCapabilitySnapshot GetCameraIdentityDiagnosticsHandler::BuildSnapshot(std::vector<Snapshot> results) {
    const std::int32_t full = CountLevel(results, "full");
    const std::int32_t partial = CountLevel(results, "partial");
    const std::int32_t unsupported = CountLevel(results, "unsupported");
    // The counts are taken into locals first: the order in which call arguments are evaluated is
    // unspecified, so reading the size beside the move below could see an emptied vector.
    const auto probed = static_cast<std::int32_t>(results.size());
    return CameraCapabilitySnapshot(probed, full + partial, full, partial, unsupported, std::move(results));
}

// Passes full, partial and unsupported for each group in the order body, lens, dynamic, then the
// total unsupported: 1, 2 and 0 give 3. The arguments are plain counts, so swapping two of them
// would still compile.
CameraCapabilitySummary GetCameraIdentityDiagnosticsHandler::BuildSummary(
    const CameraCapabilitySnapshot& body, const CameraCapabilitySnapshot& lens,
    const CameraCapabilitySnapshot& dynamic) {
    return CameraCapabilitySummary(
        body.FullSupportCount(), body.PartialSupportCount(), body.UnsupportedCount(), lens.FullSupportCount(),
        lens.PartialSupportCount(), lens.UnsupportedCount(), dynamic.FullSupportCount(),
        dynamic.PartialSupportCount(), dynamic.UnsupportedCount(),
        body.UnsupportedCount() + lens.UnsupportedCount() + dynamic.UnsupportedCount());
}

void GetCameraIdentityDiagnosticsHandler::ExecuteAsync(
    const Contracts::Requests::DiagnosticsApiRequest& request, Protocol::IDiagnosticsResponseWriter& writer,
    const Lumiq::Coord::CancellationToken& token) {
    // Checked before the writer is used, so a request that fails here has written no answer.
    if (!cameraState_ || !prober_ || !propertyOperation_ || !discovery_) {
        throw std::logic_error(
            "GetCameraIdentityDiagnosticsHandler needs the camera state, the property prober, the property "
            "operation and the property discovery.");
    }
    // This one shared pointer serves the whole request, so all probes and the firmware read go to
    // the same entry and it stays alive until the end.
    const std::shared_ptr<Canon::State::CameraListItem> camera = cameraState_->GetActiveCamera();
    if (!camera) {
        writer.WriteErrorAsync(request.Id().value_or(""), "camera_not_connected",
                               "No camera connected. Use select_camera first.");
        return;
    }
    // A camera without a description gives an empty model, which is then used for both the
    // discovery lookup and the identity.
    const std::string model = camera->CameraDescription().value_or("");
    const std::vector<PropertySpec>& bodySpecs = BaselinePropertySpecs::BodySpecs();
    const std::vector<PropertySpec>& lensSpecs = BaselinePropertySpecs::LensSpecs();
    const std::vector<PropertySpec> dynamicSpecs =
        discovery_->GetDynamicSpecs(BaselinePropertySpecs::BaselinePropertyIds(), model);

    std::vector<Snapshot> bodyResults = ProbeSpecsAsync(camera, bodySpecs, token);
    std::vector<Snapshot> lensResults = ProbeSpecsAsync(camera, lensSpecs, token);
    std::vector<Snapshot> dynamicResults = ProbeSpecsAsync(camera, dynamicSpecs, token);
    // Must come before the BuildSnapshot calls, which move the three vectors away; afterwards the
    // id would be made from moved-from lists.
    std::string profileId = CapabilityProfileIdGenerator::Generate(bodyResults, lensResults, dynamicResults);
    CameraCapabilitySnapshot body = BuildSnapshot(std::move(bodyResults));
    CameraCapabilitySnapshot lens = BuildSnapshot(std::move(lensResults));
    CameraCapabilitySnapshot dynamic = BuildSnapshot(std::move(dynamicResults));
    CameraCapabilitySummary summary = BuildSummary(body, lens, dynamic);

    const auto firmware = propertyOperation_->GetPropertyAsync(
        camera, LumiqServerApi::Abstraction::PropertyIdType::GetOnlyString::FirmwareVersion(), token);
    // Stays empty both when the read fails and when it succeeds without text; neither case stops
    // the request.
    std::optional<std::string> firmwareVersion;
    if (firmware.IsSuccess()) {
        firmwareVersion = NullWhenEmpty(firmware.ResultData().ValueStr().value_or(""));
    }

    // Taken after the camera reads, so it marks the end of the probing and not the arrival of the
    // request.
    const auto timestamp = std::chrono::system_clock::now();
    CameraIdentityInfo identity(cameraState_->ActiveCameraIndex(), model, camera->CameraPort().value_or(""),
                                NullWhenEmpty(camera->CameraBodyIdentification()),
                                std::move(firmwareVersion));
    const std::string& path = discovery_->Store()->Path();
    // The existence check runs now, after the probes, so the answer tells whether the file is
    // there at this moment, not whether its content is usable.
    CameraIdentityDynamicState dynamicState(path, FileExists(path));

    writer.WriteResponseAsync(
        request.Id().value_or(""),
        std::make_shared<CameraIdentityResult>(timestamp, std::move(identity), std::move(body),
                                               std::move(lens), std::move(dynamic), std::move(summary),
                                               std::move(profileId), std::move(dynamicState)));
}

}  // namespace Lumiqhost::Diagnostics::Features::Identity
