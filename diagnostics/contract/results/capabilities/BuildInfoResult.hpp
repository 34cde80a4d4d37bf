#pragma once

#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities {

// Result of "get_build_info" and the build part of the capabilities: build date,
// branch, short commit, version text and the camera SDK's version text ("unknown"
// when it cannot be determined).
// A method result: written as the "result" of a response envelope.
class BuildInfoResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::string Date{};
        std::string Branch{};
        std::string Commit{};
        std::string Version{};
        std::string Edsdk{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    BuildInfoResult() = default;
    BuildInfoResult(std::string date, std::string branch, std::string commit, std::string version,
                    std::string edsdk);
    explicit BuildInfoResult(Fields fields) : fields_(std::move(fields)) {}

    const std::string& Date() const { return fields_.Date; }
    const std::string& Branch() const { return fields_.Branch; }
    const std::string& Commit() const { return fields_.Commit; }
    const std::string& Version() const { return fields_.Version; }
    const std::string& Edsdk() const { return fields_.Edsdk; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const BuildInfoResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Capabilities
