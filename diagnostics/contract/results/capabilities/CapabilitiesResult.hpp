#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/capabilities/BuildInfoResult.hpp"
#include "diagnostics/contract/results/capabilities/CommandDescriptor.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"
#include "diagnostics/contract/results/common/RuntimeSupportInfo.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities {

// Result of "get_capabilities": version, build, runtime support, the default
// selection text and every method ordered by name.
// A method result: written as the "result" of a response envelope.
class CapabilitiesResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string ApiVersion{};
        BuildInfoResult BuildInfo{};
        Results::Common::RuntimeSupportInfo RuntimeSupport{};
        std::string DefaultSelection{};
        std::vector<CommandDescriptor> Commands{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    CapabilitiesResult() = default;
    CapabilitiesResult(std::string apiVersion, BuildInfoResult buildInfo,
                       Results::Common::RuntimeSupportInfo runtimeSupport, std::string defaultSelection,
                       std::vector<CommandDescriptor> commands);
    explicit CapabilitiesResult(Fields fields) : fields_(std::move(fields)) {}

    const std::string& ApiVersion() const { return fields_.ApiVersion; }
    const BuildInfoResult& BuildInfo() const { return fields_.BuildInfo; }
    const Results::Common::RuntimeSupportInfo& RuntimeSupport() const { return fields_.RuntimeSupport; }
    const std::string& DefaultSelection() const { return fields_.DefaultSelection; }
    const std::vector<CommandDescriptor>& Commands() const { return fields_.Commands; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const CapabilitiesResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities
