#pragma once

#include <cstdint>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/common/DiagnosticsCameraInfo.hpp"
#include "diagnostics/contract/results/common/IDiagnosticsApiResult.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::Camera {

// Result of "select_camera": the newly active index and the selected camera.
// A method result: written as the "result" of a response envelope.
class SelectCameraResult final : public Results::Common::IDiagnosticsApiResult {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::int32_t ActiveCameraIndex{};
        Results::Common::DiagnosticsCameraInfo Selected{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    SelectCameraResult() = default;
    SelectCameraResult(std::int32_t activeCameraIndex, Results::Common::DiagnosticsCameraInfo selected);
    explicit SelectCameraResult(Fields fields) : fields_(std::move(fields)) {}

    std::int32_t ActiveCameraIndex() const { return fields_.ActiveCameraIndex; }
    const Results::Common::DiagnosticsCameraInfo& Selected() const { return fields_.Selected; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const SelectCameraResult& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::Camera
