#pragma once

#include <optional>
#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureTransferMetrics.hpp"
#include "diagnostics/contract/results/speedtest/DiagSessionMetrics.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// Session and transfer figures of a run; `CaptureTransfer` is absent unless the
// download succeeded.
class DiagMetrics final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        DiagSessionMetrics Session{};
        std::optional<DiagCaptureTransferMetrics> CaptureTransfer{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagMetrics() = default;
    DiagMetrics(DiagSessionMetrics session, std::optional<DiagCaptureTransferMetrics> captureTransfer);
    explicit DiagMetrics(Fields fields) : fields_(std::move(fields)) {}

    const DiagSessionMetrics& Session() const { return fields_.Session; }
    const std::optional<DiagCaptureTransferMetrics>& CaptureTransfer() const {
        return fields_.CaptureTransfer;
    }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagMetrics& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
