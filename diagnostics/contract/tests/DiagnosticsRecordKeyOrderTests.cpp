#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "diagnostics/contract/features/identity/DiscoveredPropertiesFile.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/requests/DiagnosticsApiRequest.hpp"
#include "diagnostics/contract/requests/SelectCameraRequest.hpp"
#include "diagnostics/contract/results/PingResult.hpp"
#include "diagnostics/contract/results/ReadyEventData.hpp"
#include "diagnostics/contract/results/ShutdownResult.hpp"
#include "diagnostics/contract/results/camera/ListCamerasResult.hpp"
#include "diagnostics/contract/results/camera/ProbeCameraResult.hpp"
#include "diagnostics/contract/results/camera/SelectCameraResult.hpp"
#include "diagnostics/contract/results/capabilities/BuildInfoResult.hpp"
#include "diagnostics/contract/results/capabilities/CapabilitiesResult.hpp"
#include "diagnostics/contract/results/capabilities/CommandDescriptor.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiEvent.hpp"
#include "diagnostics/contract/results/common/DiagnosticsApiResponse.hpp"
#include "diagnostics/contract/results/common/DiagnosticsCameraInfo.hpp"
#include "diagnostics/contract/results/common/RuntimeSupportInfo.hpp"
#include "diagnostics/contract/results/error/DiagnosticsApiError.hpp"
#include "diagnostics/contract/results/error/DiagnosticsApiErrorResponse.hpp"
#include "diagnostics/contract/results/health/CameraHealthAvailabilityInfo.hpp"
#include "diagnostics/contract/results/health/CameraHealthPowerInfo.hpp"
#include "diagnostics/contract/results/health/CameraHealthResult.hpp"
#include "diagnostics/contract/results/health/CameraHealthStateWarning.hpp"
#include "diagnostics/contract/results/health/CameraHealthThermalInfo.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilityEnumValue.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilityPropertySnapshot.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilitySnapshot.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilitySummary.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityDynamicState.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityInfo.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityResult.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureDerivedTimings.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureLatencyTrend.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureShotTimeline.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureStageTiming.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureStageTimings.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureTransferMetrics.hpp"
#include "diagnostics/contract/results/speedtest/DiagError.hpp"
#include "diagnostics/contract/results/speedtest/DiagEvent.hpp"
#include "diagnostics/contract/results/speedtest/DiagEventsSummary.hpp"
#include "diagnostics/contract/results/speedtest/DiagMetrics.hpp"
#include "diagnostics/contract/results/speedtest/DiagRunResult.hpp"
#include "diagnostics/contract/results/speedtest/DiagSessionMetrics.hpp"
#include "diagnostics/contract/results/speedtest/DiagSpan.hpp"
#include "diagnostics/contract/results/storage/DownloadFileResult.hpp"
#include "diagnostics/contract/results/storage/StorageInfoResult.hpp"
#include "diagnostics/contract/results/storage/StorageVolumeInfo.hpp"

// The written member names of every record, in order, as the protocol fixes
// them. Each record is written in its empty form, so members that may be null
// show that they are still written (all but the three left-out members of the
// probe result).

namespace Lumiqhost::Diagnostics::Contracts {
namespace {

using namespace Results;
using namespace Results::Common;
using namespace Results::Error;
using namespace Results::Capabilities;
using namespace Results::Camera;
using namespace Results::Storage;
using namespace Results::Health;
using namespace Results::SpeedTest;
using namespace Results::Identity;
using Features::Identity::DiscoveredPropertiesFile;
using Requests::DiagnosticsApiRequest;
using Requests::SelectCameraRequest;

template <class T>
std::vector<std::string> WrittenKeys() {
    std::string json = Json::DiagnosticsJsonContext::Default().Serialize(T{});
    const Lumiq::Json::JsonValue parsed = Lumiq::Json::ParseJson(json);
    std::vector<std::string> keys;
    for (const auto& member : parsed.Members()) {
        keys.push_back(member.Name());
    }
    return keys;
}

struct KeyOrderCase {
    const char* record;
    std::vector<std::string> (*written)();
    std::vector<std::string> expected;
};

const std::vector<KeyOrderCase>& Cases() {
    static const std::vector<KeyOrderCase> cases{
        {"DiagnosticsApiRequest", &WrittenKeys<DiagnosticsApiRequest>, {"id", "method", "parameters"}},
        {"DiagnosticsApiResponse",
         &WrittenKeys<DiagnosticsApiResponse>,
         {"id", "result", "kind", "ok", "method", "error", "data"}},
        {"DiagnosticsApiErrorResponse",
         &WrittenKeys<DiagnosticsApiErrorResponse>,
         {"id", "error", "kind", "ok", "method", "result", "data"}},
        {"DiagnosticsApiEvent",
         &WrittenKeys<DiagnosticsApiEvent>,
         {"method", "data", "kind", "id", "ok", "result", "error"}},
        {"DiagnosticsApiError", &WrittenKeys<DiagnosticsApiError>, {"code", "message"}},
        {"ReadyEventData",
         &WrittenKeys<ReadyEventData>,
         {"apiVersion", "cameraConnected", "runtimeSupport", "capabilities"}},
        {"RuntimeSupportInfo", &WrittenKeys<RuntimeSupportInfo>, {"downloadFile", "runSpeedTest"}},
        {"PingResult", &WrittenKeys<PingResult>, {"timestampUtc"}},
        {"ShutdownResult", &WrittenKeys<ShutdownResult>, {"shuttingDown"}},
        {"BuildInfoResult", &WrittenKeys<BuildInfoResult>, {"date", "branch", "commit", "version", "edsdk"}},
        {"CapabilitiesResult",
         &WrittenKeys<CapabilitiesResult>,
         {"apiVersion", "buildInfo", "runtimeSupport", "defaultSelection", "commands"}},
        {"CommandDescriptor", &WrittenKeys<CommandDescriptor>, {"method", "parameters"}},
        {"DiagnosticsCameraInfo", &WrittenKeys<DiagnosticsCameraInfo>, {"index", "model", "port"}},
        {"ListCamerasResult", &WrittenKeys<ListCamerasResult>, {"activeCameraIndex", "cameras"}},
        {"ProbeCameraResult",
         &WrittenKeys<ProbeCameraResult>,
         {"cameraConnected", "cameraCount", "activeCameraIndex"}},
        {"SelectCameraResult", &WrittenKeys<SelectCameraResult>, {"activeCameraIndex", "selected"}},
        {"SelectCameraRequest", &WrittenKeys<SelectCameraRequest>, {"index", "port", "model"}},
        {"DownloadFileResult",
         &WrittenKeys<DownloadFileResult>,
         {"volumeName", "fileName", "sizeBytes", "durationMs", "throughputMiBps", "localPath"}},
        {"StorageInfoResult", &WrittenKeys<StorageInfoResult>, {"activeCameraIndex", "volumes"}},
        {"StorageVolumeInfo",
         &WrittenKeys<StorageVolumeInfo>,
         {"index", "name", "path", "freeBytes", "totalBytes", "writable"}},
        {"CameraHealthResult",
         &WrittenKeys<CameraHealthResult>,
         {"timestampUtc", "identity", "status", "power", "thermal", "availability", "stateWarnings",
          "findings", "recommendations"}},
        {"CameraHealthPowerInfo",
         &WrittenKeys<CameraHealthPowerInfo>,
         {"batteryLevelRaw", "batteryLevelPercent", "acAdapterConnected", "batteryQualityRaw"}},
        {"CameraHealthThermalInfo",
         &WrittenKeys<CameraHealthThermalInfo>,
         {"tempStatusRaw", "state", "errorName", "overheatRisk"}},
        {"CameraHealthAvailabilityInfo",
         &WrittenKeys<CameraHealthAvailabilityInfo>,
         {"cameraConnected", "isBusy", "shootingAvailable", "availableShots", "busyReason"}},
        {"CameraHealthStateWarning",
         &WrittenKeys<CameraHealthStateWarning>,
         {"timestampUtc", "eventCode", "eventName", "parameter"}},
        {"DiagRunResult",
         &WrittenKeys<DiagRunResult>,
         {"diagnosticsSchemaVersion", "runId", "startedAt", "finishedAt", "status", "identity",
          "settingsSnapshot", "metrics", "findings", "recommendations", "errors", "spans", "eventsSummary",
          "samples"}},
        {"DiagMetrics", &WrittenKeys<DiagMetrics>, {"session", "captureTransfer"}},
        {"DiagSessionMetrics", &WrittenKeys<DiagSessionMetrics>, {"cameraConnected", "busyRetries"}},
        {"DiagCaptureTransferMetrics",
         &WrittenKeys<DiagCaptureTransferMetrics>,
         {"fileName", "sizeBytes", "captureWaitMs", "transferDurationMs", "throughputMiBps", "localPath",
          "shotTimeline", "latencyTrend"}},
        {"DiagSpan",
         &WrittenKeys<DiagSpan>,
         {"spanId", "name", "startedAt", "finishedAt", "durationMs", "retries", "status", "errorCode"}},
        {"DiagEvent", &WrittenKeys<DiagEvent>, {"ts", "type", "severity", "message", "spanId", "cameraId"}},
        {"DiagError", &WrittenKeys<DiagError>, {"code", "message", "retryable", "recoverable"}},
        {"DiagEventsSummary",
         &WrittenKeys<DiagEventsSummary>,
         {"total", "warnings", "errors", "objectEvents", "propertyEvents", "stateEvents"}},
        {"DiagCaptureShotTimeline",
         &WrittenKeys<DiagCaptureShotTimeline>,
         {"shotId", "status", "statusDetail", "firstRelatedEventCode", "hadDirItemCreated",
          "hadDirItemRequestTransfer", "eventTimeout", "t0", "t1", "t2", "t3", "t4", "t5", "timings",
          "stageTimings"}},
        {"DiagCaptureDerivedTimings",
         &WrittenKeys<DiagCaptureDerivedTimings>,
         {"triggerAckMs", "cameraToEventMs", "downloadMs", "hostFinalizeMs", "endToEndMs", "captureWaitMs"}},
        {"DiagCaptureStageTiming",
         &WrittenKeys<DiagCaptureStageTiming>,
         {"rawCallMs", "effectiveMs", "retries"}},
        {"DiagCaptureStageTimings",
         &WrittenKeys<DiagCaptureStageTimings>,
         {"triggerCommand", "download", "downloadComplete"}},
        {"DiagCaptureLatencyTrend",
         &WrittenKeys<DiagCaptureLatencyTrend>,
         {"cameraModel", "sampleCount", "endToEndP50Ms", "endToEndP95Ms", "cameraToEventP50Ms",
          "cameraToEventP95Ms", "downloadP50Ms", "downloadP95Ms", "hostFinalizeP50Ms", "hostFinalizeP95Ms"}},
        {"CameraIdentityResult",
         &WrittenKeys<CameraIdentityResult>,
         {"timestampUtc", "camera", "bodyCapabilities", "lensCapabilities", "dynamicCapabilities",
          "capabilitySummary", "capabilityProfileId", "dynamicState"}},
        {"CameraIdentityInfo",
         &WrittenKeys<CameraIdentityInfo>,
         {"activeCameraIndex", "model", "port", "serialNumber", "firmwareVersion"}},
        {"CameraIdentityDynamicState",
         &WrittenKeys<CameraIdentityDynamicState>,
         {"discoveredPropertiesPath", "discoveredPropertiesFileExists"}},
        {"CameraCapabilitySnapshot",
         &WrittenKeys<CameraCapabilitySnapshot>,
         {"probedCount", "supportedCount", "fullSupportCount", "partialSupportCount", "unsupportedCount",
          "properties"}},
        {"CameraCapabilitySummary",
         &WrittenKeys<CameraCapabilitySummary>,
         {"bodyFull", "bodyPartial", "bodyUnsupported", "lensFull", "lensPartial", "lensUnsupported",
          "dynamicFull", "dynamicPartial", "dynamicUnsupported", "unsupportedCount"}},
        {"CameraCapabilityPropertySnapshot",
         &WrittenKeys<CameraCapabilityPropertySnapshot>,
         {"category", "name", "propertyId", "supported", "canRead", "canEnumerateValues", "canSet",
          "supportLevel", "reason", "readState", "readError", "descriptorState", "descriptorError",
          "dataType", "dataSizeBytes", "descriptorForm", "descriptorAccess", "descriptorValues",
          "descriptorValueLabels"}},
        {"CameraCapabilityEnumValue", &WrittenKeys<CameraCapabilityEnumValue>, {"value", "label"}},
        {"DiscoveredPropertiesFile", &WrittenKeys<DiscoveredPropertiesFile>, {"version", "perCamera"}},
    };
    return cases;
}

TEST(DiagnosticsRecordKeyOrderTest, EveryRecordWritesItsMembersInTableOrder) {
    for (const KeyOrderCase& c : Cases()) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(c.written(), c.expected);
    }
}

}  // namespace
}  // namespace Lumiqhost::Diagnostics::Contracts
