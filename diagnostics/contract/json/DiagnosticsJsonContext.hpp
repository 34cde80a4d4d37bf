#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/OrderedMap.hpp"
#include "diagnostics/contract/json/RawJson.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiData.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Requests {
class DiagnosticsApiRequest;
class SelectCameraRequest;
}  // namespace Lumiqhost::Diagnostics::Contracts::Requests
namespace Lumiqhost::Diagnostics::Contracts::Results::Common {
class DiagnosticsApiEvent;
class DiagnosticsApiResponse;
class DiagnosticsCameraInfo;
class RuntimeSupportInfo;
}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Common
namespace Lumiqhost::Diagnostics::Contracts::Results::Error {
class DiagnosticsApiError;
class DiagnosticsApiErrorResponse;
}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Error
namespace Lumiqhost::Diagnostics::Contracts::Results {
class PingResult;
class ReadyEventData;
class ShutdownResult;
}  // namespace Lumiqhost::Diagnostics::Contracts::Results
namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities {
class BuildInfoResult;
class CapabilitiesResult;
class CommandDescriptor;
}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities
namespace Lumiqhost::Diagnostics::Contracts::Results::Camera {
class ListCamerasResult;
class ProbeCameraResult;
class SelectCameraResult;
}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Camera
namespace Lumiqhost::Diagnostics::Contracts::Results::Storage {
class DownloadFileResult;
class StorageInfoResult;
class StorageVolumeInfo;
}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Storage
namespace Lumiqhost::Diagnostics::Contracts::Results::Health {
class CameraHealthAvailabilityInfo;
class CameraHealthPowerInfo;
class CameraHealthResult;
class CameraHealthStateWarning;
class CameraHealthThermalInfo;
}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Health
namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {
class DiagCaptureDerivedTimings;
class DiagCaptureLatencyTrend;
class DiagCaptureShotTimeline;
class DiagCaptureStageTiming;
class DiagCaptureStageTimings;
class DiagCaptureTransferMetrics;
class DiagError;
class DiagEvent;
class DiagEventsSummary;
class DiagMetrics;
class DiagRunResult;
class DiagSessionMetrics;
class DiagSpan;
}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {
class CameraCapabilityEnumValue;
class CameraCapabilityPropertySnapshot;
class CameraCapabilitySnapshot;
class CameraCapabilitySummary;
class CameraIdentityDynamicState;
class CameraIdentityInfo;
class CameraIdentityResult;
}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
namespace Lumiqhost::Diagnostics::Features::Identity {
class DiscoveredPropertiesFile;
}  // namespace Lumiqhost::Diagnostics::Features::Identity
namespace Lumiqhost::Diagnostics::Contracts::Json {

template <class... T>
struct DiagnosticsTypeList {};

namespace Detail {
namespace R = Results;
namespace Rc = Results::Common;
namespace Rcap = Results::Capabilities;
namespace Rcam = Results::Camera;
namespace Rh = Results::Health;
namespace Rs = Results::Storage;
namespace Rst = Results::SpeedTest;
namespace Rid = Results::Identity;
namespace Fid = Features::Identity;
}  // namespace Detail

// The types the codec is asked for by name, in registration order.
using DiagnosticsJsonRootTypes = DiagnosticsTypeList<
    Detail::Rc::DiagnosticsApiResponse, Results::Error::DiagnosticsApiErrorResponse,
    Detail::Rc::DiagnosticsApiEvent, Requests::DiagnosticsApiRequest, Results::Error::DiagnosticsApiError,
    RawJson, std::vector<RawJson>, std::vector<std::uint32_t>, Detail::R::ReadyEventData,
    Detail::R::PingResult, Detail::R::ShutdownResult, Detail::Rcap::BuildInfoResult,
    Detail::Rcap::CapabilitiesResult, Detail::Rc::RuntimeSupportInfo, Detail::Rcap::CommandDescriptor,
    std::vector<Detail::Rcap::CommandDescriptor>, OrderedMap<std::string>, Detail::Rc::DiagnosticsCameraInfo,
    std::vector<Detail::Rc::DiagnosticsCameraInfo>, Detail::Rcam::ListCamerasResult,
    Requests::SelectCameraRequest, Detail::Rcam::SelectCameraResult, Detail::Rcam::ProbeCameraResult,
    Detail::Rid::CameraIdentityResult, Detail::Rid::CameraIdentityInfo, Detail::Rid::CameraCapabilitySnapshot,
    Detail::Rid::CameraCapabilityPropertySnapshot, std::vector<Detail::Rid::CameraCapabilityPropertySnapshot>,
    Detail::Rid::CameraCapabilityEnumValue, std::vector<Detail::Rid::CameraCapabilityEnumValue>,
    Detail::Rid::CameraCapabilitySummary, Detail::Rid::CameraIdentityDynamicState, std::vector<std::int32_t>,
    Detail::Fid::DiscoveredPropertiesFile, Detail::Rh::CameraHealthResult, Detail::Rh::CameraHealthPowerInfo,
    Detail::Rh::CameraHealthThermalInfo, Detail::Rh::CameraHealthAvailabilityInfo,
    Detail::Rh::CameraHealthStateWarning, std::vector<Detail::Rh::CameraHealthStateWarning>,
    std::vector<std::string>, Detail::Rs::StorageInfoResult, Detail::Rs::StorageVolumeInfo,
    std::vector<Detail::Rs::StorageVolumeInfo>, Detail::Rs::DownloadFileResult, Detail::Rst::DiagRunResult,
    Detail::Rst::DiagMetrics, Detail::Rst::DiagSessionMetrics, Detail::Rst::DiagCaptureTransferMetrics,
    Detail::Rst::DiagCaptureShotTimeline, Detail::Rst::DiagCaptureDerivedTimings,
    Detail::Rst::DiagCaptureStageTimings, Detail::Rst::DiagCaptureStageTiming,
    Detail::Rst::DiagCaptureLatencyTrend, Detail::Rst::DiagSpan, std::vector<Detail::Rst::DiagSpan>,
    Detail::Rst::DiagError, std::vector<Detail::Rst::DiagError>, Detail::Rst::DiagEvent,
    Detail::Rst::DiagEventsSummary>;

// The further types that the root types are made of.
using DiagnosticsJsonFurtherTypes =
    DiagnosticsTypeList<bool, std::optional<bool>, double, UtcDateTime, std::optional<UtcDateTime>,
                        std::optional<RawJson>, std::int32_t, std::optional<std::int32_t>, std::int64_t,
                        std::optional<std::int64_t>, std::string, std::uint32_t, std::optional<std::uint32_t>,
                        OrderedMap<std::optional<std::vector<std::uint32_t>>>,
                        std::shared_ptr<const Results::Common::IDiagnosticsApiResult>,
                        std::shared_ptr<const Results::Common::IDiagnosticsApiData>>;

template <class T, class List>
struct DiagnosticsTypeListContains;
template <class T, class... U>
struct DiagnosticsTypeListContains<T, DiagnosticsTypeList<U...>>
    : std::bool_constant<(std::is_same_v<T, U> || ...)> {};

template <class T>
struct DiagnosticsOptionalRecord : std::false_type {};
template <class T>
struct DiagnosticsOptionalRecord<std::optional<T>>
    : DiagnosticsTypeListContains<T, DiagnosticsJsonRootTypes> {};

// A type the codec knows: a listed type, or a listed record that may be null (a
// request line may be the literal null). Asking for any other type does not compile.
template <class T>
concept DiagnosticsJsonType = DiagnosticsTypeListContains<T, DiagnosticsJsonRootTypes>::value ||
    DiagnosticsTypeListContains<T, DiagnosticsJsonFurtherTypes>::value || DiagnosticsOptionalRecord<T>::value;

// The one codec of the diagnostics records and the discovered-properties file,
// over the shared JSON core with its own policies: member names as the tables give
// them (camelCase), matched exactly on reading; unknown members ignored; comments,
// trailing commas and nesting deeper than 64 refused; compact output with the
// HTML-safe escaping; every member written, null included, except those a table
// marks as left out when null. Member tables are built on first use and shared;
// the context may be used from any number of threads at once.
//
// Read failures throw Lumiq::Json::JsonReadException (its what() names the problem
// and its position); write failures (a non-finite double, a result or payload type
// without a dispatch arm) throw Lumiq::Json::JsonWriteException.
class DiagnosticsJsonContext {
  public:
    static const DiagnosticsJsonContext& Default();

    const Lumiq::Json::JsonCodecOptions& Options() const { return options_; }

    template <DiagnosticsJsonType T>
    std::string Serialize(const T& value) const {
        return Lumiq::Json::JsonSerialize(value, options_);
    }
    template <DiagnosticsJsonType T>
    void Serialize(Lumiq::Json::JsonWriter& writer, const T& value) const {
        Lumiq::Json::JsonSerialize(writer, value, options_);
    }

    template <DiagnosticsJsonType T>
    T Deserialize(std::string_view text) const {
        return Lumiq::Json::JsonDeserializeText<T>(text, options_);
    }
    // From an already parsed value (for example request parameters); `sourceText`,
    // when known, gives errors their line and byte position.
    template <DiagnosticsJsonType T>
    T Deserialize(const Lumiq::Json::JsonValue& value, std::string_view sourceText = {}) const {
        return Lumiq::Json::JsonDeserialize<T>(value, options_, sourceText);
    }

  private:
    DiagnosticsJsonContext();

    Lumiq::Json::JsonCodecOptions options_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Json
