#pragma once

#include <cstdint>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// Session figures: camera connected (always true) and the shutter's busy retries.
class DiagSessionMetrics final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        bool CameraConnected{};
        std::int32_t BusyRetries{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagSessionMetrics() = default;
    DiagSessionMetrics(bool cameraConnected, std::int32_t busyRetries);
    explicit DiagSessionMetrics(Fields fields) : fields_(std::move(fields)) {}

    bool CameraConnected() const { return fields_.CameraConnected; }
    std::int32_t BusyRetries() const { return fields_.BusyRetries; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagSessionMetrics& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
