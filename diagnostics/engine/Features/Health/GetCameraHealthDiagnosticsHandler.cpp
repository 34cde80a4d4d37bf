/*
 * Builds a health report from four property reads of the active camera plus the recently tracked
 * state warnings. Each read becomes a PropertyReadResult, which keeps a failure as data, so one
 * unreadable property does not stop the others. ExecuteAsync first turns the reads into the power,
 * thermal and availability sections, then goes over the same reads again to collect findings and
 * recommendations. The overall status depends on the findings alone.
 */
#include "diagnostics/engine/Features/Health/GetCameraHealthDiagnosticsHandler.hpp"

#include <vector>

#include "diagnostics/contract/results/health/CameraHealthResult.hpp"
#include "diagnostics/engine/Services/ActiveCameraRequirement.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/EDSDKLib/Utils/ErrorMapping.hpp"

namespace Lumiqhost::Diagnostics::Features::Health {

using EDSDKLib::Utils::ErrorMapping;
using namespace Contracts::Results::Health;

namespace {

// Keeps a failed read apart from a real zero: the Value of 0 that a failure carries becomes an
// absent field in the answer.
template <class T>
std::optional<T> ValueIfRead(const GetCameraHealthDiagnosticsHandler::PropertyReadResult& read) {
    return read.Success ? std::optional<T>(static_cast<T>(read.Value)) : std::nullopt;
}

}  // namespace

GetCameraHealthDiagnosticsHandler::GetCameraHealthDiagnosticsHandler(
    const DependencyInjection::DiagnosticsServices& services)
    : GetCameraHealthDiagnosticsHandler(
          Collaborators{services.CameraState, services.Camera.InternalPropertyOperation,
                        services.StateSignalTracker, Services::SystemUtcClock()}) {}

GetCameraHealthDiagnosticsHandler::GetCameraHealthDiagnosticsHandler(Collaborators collaborators)
    : c_(std::move(collaborators)) {}

std::optional<Contracts::Json::OrderedMap<std::string>> GetCameraHealthDiagnosticsHandler::ParameterSchema()
    const {
    return Contracts::Json::OrderedMap<std::string>{{"includeRecommendations", "bool"}};
}

bool GetCameraHealthDiagnosticsHandler::DeserializeIncludeRecommendations(
    const std::optional<Contracts::Json::RawJson>& parameters) {
    // Recommendations are on by default, so missing parameters, a non-object and a missing member
    // all read as true.
    if (!parameters || !parameters->Value().IsObject()) {
        return true;
    }
    const Lumiq::Json::JsonValue* member = parameters->Value().Find("includeRecommendations");
    if (member == nullptr) {
        return true;
    }
    // A member that is present but not a boolean, such as 1 or null, switches the recommendations
    // off instead of falling back to the default.
    return member->IsBool() && member->GetBool();
}

std::string GetCameraHealthDiagnosticsHandler::TempStatus::Classify(std::uint32_t raw) {
    // The upper half is tested first and wins: 0x20003 is "restriction_movie_recording", although
    // its lower half alone would mean "live_view_prohibited".
    if ((raw & 0xFFFF0000U) == 0x20000U) {
        return "restriction_movie_recording";
    }
    // With any other upper half only the lower 16 bits count, so 0x10002 gives
    // "reduced_frame_rate". Lower values above 5 are "unknown".
    switch (raw & 0xFFFFU) {
        case 0:
            return "normal";
        case 1:
            return "warning_indication";
        case 2:
            return "reduced_frame_rate";
        case 3:
            return "live_view_prohibited";
        case 4:
            return "shooting_prohibited";
        case 5:
            return "degraded_still_image_quality_warning";
        default:
            return "unknown";
    }
}

// Sorts a failed temperature read by its error code, so that a camera lacking the property can be
// told from one that is merely busy. A successful read carries no error name.
std::pair<std::string, std::optional<std::string>> GetCameraHealthDiagnosticsHandler::ClassifyThermalState(
    const PropertyReadResult& ts) {
    if (ts.Success) {
        return {TempStatus::Classify(ts.Value), std::nullopt};
    }
    // Stays in place for every code not picked out below, including that of a read which went
    // through but returned no number.
    std::string state = "error_other";
    if (ts.Error == EDS_ERR_PROTECTION_VIOLATION || ts.Error == EDS_ERR_PROPERTIES_UNAVAILABLE) {
        state = "unsupported";
    } else if (ts.Error == EDS_ERR_DEVICE_BUSY || ts.Error == EDS_ERR_PTP_DEVICE_BUSY) {
        state = "error_device_busy";
    }
    return {state, ErrorMapping::ToErrorName(ts.Error)};
}

GetCameraHealthDiagnosticsHandler::PropertyReadResult
GetCameraHealthDiagnosticsHandler::ReadUint32PropertyAsync(
    const std::shared_ptr<Canon::State::CameraListItem>& camera, std::uint32_t propertyId,
    const std::string& propertyName, const Lumiq::Coord::CancellationToken& token) const {
    const auto read = c_.Properties->GetPropertyDataInternalAsync(camera, propertyId, propertyName, token);
    // A text property also carries a ValueInt (0): only IsValueIntSet tells a number.
    if (read.IsSuccess() && read.HasResultData() && read.ResultData().IsValueIntSet().value_or(false) &&
        read.ResultData().ValueInt()) {
        // The conversion keeps the low 32 bits, so a signed -1 comes out as 0xFFFFFFFF. The
        // comparisons with SDK constants in ExecuteAsync rely on this unsigned form.
        return {true, static_cast<std::uint32_t>(*read.ResultData().ValueInt()), read.EdsError()};
    }
    return {false, 0, read.EdsError()};
}

void GetCameraHealthDiagnosticsHandler::ExecuteAsync(
    const Contracts::Requests::DiagnosticsApiRequest& request, Protocol::IDiagnosticsResponseWriter& writer,
    const Lumiq::Coord::CancellationToken& token) {
    const std::string id = request.Id().value_or(std::string());
    // The helper gets the writer and the request id and answers a missing camera itself; writing
    // here as well would answer the request twice.
    const auto camera = Services::ActiveCameraRequirement::RequireActiveCamera(*c_.CameraState, writer, id);
    if (!camera) {
        return;
    }
    const bool includeRecommendations = DeserializeIncludeRecommendations(request.Parameters());
    const PropertyReadResult bl =
        ReadUint32PropertyAsync(camera, kEdsPropID_BatteryLevel, "BatteryLevel", token);
    const PropertyReadResult bq =
        ReadUint32PropertyAsync(camera, kEdsPropID_BatteryQuality, "BatteryQuality", token);
    const PropertyReadResult sh =
        ReadUint32PropertyAsync(camera, kEdsPropID_AvailableShots, "AvailableShots", token);
    const PropertyReadResult ts = ReadUint32PropertyAsync(camera, kEdsPropID_TempStatus, "TempStatus", token);

    // Running on mains power is signalled through a special battery level, which must be
    // recognised before the value is taken for a percentage.
    const bool onAc = bl.Success && bl.Value == kEdsBatteryLevel_AC;
    // A level above 100 that is not the mains marker gives no percentage, yet the raw value is
    // still reported. A level of 15 gives 15 percent and "not on AC"; a failed read leaves all
    // three fields absent.
    const std::optional<std::int32_t> percent =
        bl.Success && bl.Value != kEdsBatteryLevel_AC && bl.Value <= 100
            ? std::optional<std::int32_t>(bl.Value)
            : std::nullopt;
    CameraHealthPowerInfo power(ValueIfRead<std::uint32_t>(bl), percent,
                                bl.Success ? std::optional<bool>(onAc) : std::nullopt,
                                ValueIfRead<std::uint32_t>(bq));

    auto [thermalState, errorName] = ClassifyThermalState(ts);
    // Any non-zero status counts, including ones Classify calls "unknown" and the movie
    // restriction. A failed read is not a risk and, further down, adds no finding either.
    const bool overheatRisk = ts.Success && ts.Value != 0;
    CameraHealthThermalInfo thermal(ValueIfRead<std::uint32_t>(ts), thermalState, errorName, overheatRisk);

    // Taken from the error code of the AvailableShots read; the three other reads do not influence
    // it.
    const bool isBusy = sh.Error == EDS_ERR_DEVICE_BUSY;
    CameraHealthAvailabilityInfo availability(
        true, isBusy, sh.Success && sh.Value != 0, ValueIfRead<std::uint32_t>(sh),
        isBusy ? std::optional<std::string>("camera reported busy while reading shooting availability")
               : std::nullopt);

    std::vector<std::string> findings;
    std::vector<std::string> recommendations;
    // Busy is tested before the general failure, otherwise a passing state would be listed as a
    // failed read.
    if (bl.Error == EDS_ERR_DEVICE_BUSY) {
        findings.emplace_back("Power check is temporarily blocked because the camera is busy.");
    } else if (!bl.Success) {
        // The limit is inclusive: 20 percent is reported as low, 21 is not. An unknown percentage
        // raises nothing.
        findings.push_back("Battery level read failed (EDSDK error " + ErrorMapping::ToErrorName(bl.Error) +
                           ").");
    } else if (!onAc && percent && *percent <= 20) {
        findings.push_back("Battery is low (" + std::to_string(*percent) + "%).");
        recommendations.emplace_back("Downloads may slow down or stop unexpectedly when battery is low.");
        recommendations.emplace_back("Use AC power or a charged battery before long transfers.");
    }
    // Same order as for the battery: busy, then failed, then the value. A count of 0 is a finding
    // only if it was really read, since a failed read carries 0 too.
    if (sh.Error == EDS_ERR_DEVICE_BUSY) {
        findings.emplace_back("Camera is busy (likely writing/caching), so throughput may be reduced.");
        recommendations.emplace_back("Retry after a short delay while the camera finishes write operations.");
    } else if (!sh.Success) {
        findings.push_back("Shooting availability check failed (EDSDK error " +
                           ErrorMapping::ToErrorName(sh.Error) + ").");
    } else if (sh.Value == 0) {
        findings.emplace_back("Camera reports no available shots.");
        recommendations.emplace_back(
            "Free storage on camera card or adjust capture settings before diagnostics.");
    }
    if (overheatRisk) {
        // The raw status is printed in decimal, so 0x20000 appears as 131072.
        findings.push_back("Thermal status indicates possible throttling risk (tempStatus=" +
                           std::to_string(ts.Value) + ").");
        recommendations.emplace_back(
            "Camera may throttle transfers while hot; allow cooldown if throughput drops.");
    }
    // However many warnings there are, they add a single finding; the warnings themselves travel
    // in the result.
    auto stateWarnings = c_.StateSignalTracker->GetRecentWarnings(kWarningWindow);
    if (!stateWarnings.empty()) {
        findings.emplace_back(
            "Recent camera state warnings were observed (shutdown/capture/internal warnings).");
    }
    // Settled before the vectors are moved into the result. A failed BatteryQuality or TempStatus
    // read leaves it at "OK", because neither adds a finding.
    const std::string status = findings.empty() ? "OK" : "WARN";
    // Dropped only after everything is collected, so the switch changes neither the findings nor
    // the status.
    if (!includeRecommendations) {
        recommendations.clear();
    }
    writer.WriteResponseAsync(
        id, std::make_shared<CameraHealthResult>(
                c_.Clock(),
                Services::ActiveCameraRequirement::ToCameraInfo(c_.CameraState->ActiveCameraIndex(), *camera),
                status, std::move(power), std::move(thermal), std::move(availability),
                std::move(stateWarnings), std::move(findings), std::move(recommendations)));
}

}  // namespace Lumiqhost::Diagnostics::Features::Health
