#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiData.hpp"
#include "diagnostics/contract/results/common/RuntimeSupportInfo.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results {

// Payload of the "ready" event: the build's version, whether a camera session is
// active, which camera-dependent methods can run, and every method name in ordinal
// order.
// An event payload: written as the "data" of an event envelope.
class ReadyEventData final : public Results::Common::IDiagnosticsApiData {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string ApiVersion{};
        bool CameraConnected{};
        Results::Common::RuntimeSupportInfo RuntimeSupport{};
        std::vector<std::string> Capabilities{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    ReadyEventData() = default;
    ReadyEventData(std::string apiVersion, bool cameraConnected,
                   Results::Common::RuntimeSupportInfo runtimeSupport, std::vector<std::string> capabilities);
    explicit ReadyEventData(Fields fields) : fields_(std::move(fields)) {}

    const std::string& ApiVersion() const { return fields_.ApiVersion; }
    bool CameraConnected() const { return fields_.CameraConnected; }
    const Results::Common::RuntimeSupportInfo& RuntimeSupport() const { return fields_.RuntimeSupport; }
    const std::vector<std::string>& Capabilities() const { return fields_.Capabilities; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const ReadyEventData& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results
