#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "base/json/JsonSchema.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// Durations between the shot's marks in whole milliseconds; each absent when one
// of its two marks is missing.
class DiagCaptureDerivedTimings final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        std::optional<std::int64_t> TriggerAckMs{};
        std::optional<std::int64_t> CameraToEventMs{};
        std::optional<std::int64_t> DownloadMs{};
        std::optional<std::int64_t> HostFinalizeMs{};
        std::optional<std::int64_t> EndToEndMs{};
        std::optional<std::int64_t> CaptureWaitMs{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagCaptureDerivedTimings() = default;
    DiagCaptureDerivedTimings(std::optional<std::int64_t> triggerAckMs,
                              std::optional<std::int64_t> cameraToEventMs,
                              std::optional<std::int64_t> downloadMs,
                              std::optional<std::int64_t> hostFinalizeMs,
                              std::optional<std::int64_t> endToEndMs,
                              std::optional<std::int64_t> captureWaitMs);
    explicit DiagCaptureDerivedTimings(Fields fields) : fields_(std::move(fields)) {}

    const std::optional<std::int64_t>& TriggerAckMs() const { return fields_.TriggerAckMs; }
    const std::optional<std::int64_t>& CameraToEventMs() const { return fields_.CameraToEventMs; }
    const std::optional<std::int64_t>& DownloadMs() const { return fields_.DownloadMs; }
    const std::optional<std::int64_t>& HostFinalizeMs() const { return fields_.HostFinalizeMs; }
    const std::optional<std::int64_t>& EndToEndMs() const { return fields_.EndToEndMs; }
    const std::optional<std::int64_t>& CaptureWaitMs() const { return fields_.CaptureWaitMs; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagCaptureDerivedTimings& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
