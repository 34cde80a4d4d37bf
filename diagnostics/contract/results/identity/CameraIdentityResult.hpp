#pragma once

#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/json/UtcDateTime.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilitySnapshot.hpp"
#include "diagnostics/contract/results/identity/CameraCapabilitySummary.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityDynamicState.hpp"
#include "diagnostics/contract/results/identity/CameraIdentityInfo.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Identity {

// Result of "get_camera_identity": identity, the body, lens and dynamic probe
// groups, their summary, the capability profile id and the discovered-properties
// file's state.
// A method result: written as the "result" of a response envelope.
class CameraIdentityResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        Json::UtcDateTime TimestampUtc{};
        CameraIdentityInfo Camera{};
        CameraCapabilitySnapshot BodyCapabilities{};
        CameraCapabilitySnapshot LensCapabilities{};
        CameraCapabilitySnapshot DynamicCapabilities{};
        CameraCapabilitySummary CapabilitySummary{};
        std::string CapabilityProfileId{};
        CameraIdentityDynamicState DynamicState{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CameraIdentityResult() = default;
    CameraIdentityResult(Json::UtcDateTime timestampUtc, CameraIdentityInfo camera,
                         CameraCapabilitySnapshot bodyCapabilities, CameraCapabilitySnapshot lensCapabilities,
                         CameraCapabilitySnapshot dynamicCapabilities,
                         CameraCapabilitySummary capabilitySummary, std::string capabilityProfileId,
                         CameraIdentityDynamicState dynamicState);
    explicit CameraIdentityResult(Fields fields) : fields_(std::move(fields)) {}

    Json::UtcDateTime TimestampUtc() const { return fields_.TimestampUtc; }
    const CameraIdentityInfo& Camera() const { return fields_.Camera; }
    const CameraCapabilitySnapshot& BodyCapabilities() const { return fields_.BodyCapabilities; }
    const CameraCapabilitySnapshot& LensCapabilities() const { return fields_.LensCapabilities; }
    const CameraCapabilitySnapshot& DynamicCapabilities() const { return fields_.DynamicCapabilities; }
    const CameraCapabilitySummary& CapabilitySummary() const { return fields_.CapabilitySummary; }
    const std::string& CapabilityProfileId() const { return fields_.CapabilityProfileId; }
    const CameraIdentityDynamicState& DynamicState() const { return fields_.DynamicState; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CameraIdentityResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Identity
