#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/common/DiagnosticsCameraInfo.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Camera {

// Result of "list_cameras": the active index (-1 for none) and the known cameras
// in list order.
// A method result: written as the "result" of a response envelope.
class ListCamerasResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t ActiveCameraIndex{};
        std::vector<Results::Common::DiagnosticsCameraInfo> Cameras{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    ListCamerasResult() = default;
    ListCamerasResult(std::int32_t activeCameraIndex,
                      std::vector<Results::Common::DiagnosticsCameraInfo> cameras);
    explicit ListCamerasResult(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t ActiveCameraIndex() const { return fields_.ActiveCameraIndex; }
    const std::vector<Results::Common::DiagnosticsCameraInfo>& Cameras() const { return fields_.Cameras; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const ListCamerasResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Camera
