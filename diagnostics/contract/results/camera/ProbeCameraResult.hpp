#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Camera {

// Result of "probe_camera". `Model`, `Port` and `Warning` are left out of the JSON
// entirely when absent (the only members of the contract written that way).
// A method result: written as the "result" of a response envelope.
class ProbeCameraResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        bool CameraConnected{};
        std::int32_t CameraCount{};
        std::int32_t ActiveCameraIndex{};
        std::optional<std::string> Model{};
        std::optional<std::string> Port{};
        std::optional<std::string> Warning{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    ProbeCameraResult() = default;
    ProbeCameraResult(bool cameraConnected, std::int32_t cameraCount, std::int32_t activeCameraIndex,
                      std::optional<std::string> model, std::optional<std::string> port,
                      std::optional<std::string> warning);
    explicit ProbeCameraResult(Fields fields) : fields_(std::move(fields)) {}

    bool CameraConnected() const { return fields_.CameraConnected; }
    std::int32_t CameraCount() const { return fields_.CameraCount; }
    std::int32_t ActiveCameraIndex() const { return fields_.ActiveCameraIndex; }
    const std::optional<std::string>& Model() const { return fields_.Model; }
    const std::optional<std::string>& Port() const { return fields_.Port; }
    const std::optional<std::string>& Warning() const { return fields_.Warning; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const ProbeCameraResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Camera
