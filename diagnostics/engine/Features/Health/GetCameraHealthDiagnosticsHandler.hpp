#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "camera/Canon/Operations/ICanonInternalPropertyOperation.hpp"
#include "diagnostics/contract/json/RawJson.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "diagnostics/engine/Services/DiagnosticsStateSignalTracker.hpp"
#include "diagnostics/engine/Services/UtcClock.hpp"

namespace Lumiqhost::Diagnostics::Features::Health {

// "get_camera_health": battery and power source, thermal state, shooting availability and the state
// warnings of the last five minutes of the active camera (whatever its session state), summed up as
// "OK" or "WARN" with findings and, unless "includeRecommendations" is false (or not a boolean),
// recommendations. Reads BatteryLevel, BatteryQuality, AvailableShots and TempStatus one after another;
// a failed read is data in the result, never an error. Error: "camera_not_connected".
//
// One instance; request thread. Exceptions of a read (cancellation) leave ExecuteAsync unanswered.
class GetCameraHealthDiagnosticsHandler final : public IDiagnosticsHandler {
  public:
    static constexpr std::chrono::minutes kWarningWindow{5};

    struct Collaborators {
        std::shared_ptr<Services::DiagnosticsCameraState> CameraState;
        std::shared_ptr<Canon::Operations::ICanonInternalPropertyOperation> Properties;
        std::shared_ptr<Services::DiagnosticsStateSignalTracker> StateSignalTracker;
        Services::UtcClock Clock;
    };

    // One property read: Value only when Success (a 32-bit number came back); Error is the read's SDK
    // code either way.
    struct PropertyReadResult {
        bool Success = false;
        std::uint32_t Value = 0;
        std::uint32_t Error = 0;
        bool operator==(const PropertyReadResult&) const = default;
    };

    struct TempStatus {
        static std::string Classify(std::uint32_t raw);
    };

    explicit GetCameraHealthDiagnosticsHandler(const DependencyInjection::DiagnosticsServices& services);
    explicit GetCameraHealthDiagnosticsHandler(Collaborators collaborators);

    std::string_view MethodName() const override { return "get_camera_health"; }
    std::string_view Namespace() const override { return "Lumiqhost.Diagnostics.Features.Health"; }
    std::optional<Contracts::Json::OrderedMap<std::string>> ParameterSchema() const override;
    void ExecuteAsync(const Contracts::Requests::DiagnosticsApiRequest& request,
                      Protocol::IDiagnosticsResponseWriter& writer,
                      const Lumiq::Coord::CancellationToken& token) override;

    PropertyReadResult ReadUint32PropertyAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                               std::uint32_t propertyId, const std::string& propertyName,
                                               const Lumiq::Coord::CancellationToken& token) const;
    // (state, error name or none).
    static std::pair<std::string, std::optional<std::string>> ClassifyThermalState(
        const PropertyReadResult& ts);
    static bool DeserializeIncludeRecommendations(const std::optional<Contracts::Json::RawJson>& parameters);

  private:
    const Collaborators c_;
};

}  // namespace Lumiqhost::Diagnostics::Features::Health
