#pragma once

#include <utility>

#include "base/json/JsonSchema.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureStageTiming.hpp"

namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest {

// The three measured stages of a shot.
class DiagCaptureStageTimings final {
  public:
    // The stored members, in JSON order.
    struct Fields {
        DiagCaptureStageTiming TriggerCommand{};
        DiagCaptureStageTiming Download{};
        DiagCaptureStageTiming DownloadComplete{};

        bool operator==(const Fields&) const = default;
    };

    // The empty record (every member zero, empty or absent).
    DiagCaptureStageTimings() = default;
    DiagCaptureStageTimings(DiagCaptureStageTiming triggerCommand, DiagCaptureStageTiming download,
                            DiagCaptureStageTiming downloadComplete);
    explicit DiagCaptureStageTimings(Fields fields) : fields_(std::move(fields)) {}

    const DiagCaptureStageTiming& TriggerCommand() const { return fields_.TriggerCommand; }
    const DiagCaptureStageTiming& Download() const { return fields_.Download; }
    const DiagCaptureStageTiming& DownloadComplete() const { return fields_.DownloadComplete; }

    const Fields& AllFields() const { return fields_; }
    bool operator==(const DiagCaptureStageTimings& other) const { return fields_ == other.fields_; }

    static const Lumiq::Json::JsonObjectSchema<Fields>& JsonSchema();

  private:
    Fields fields_;
};

}  // namespace Lumiqhost::Diagnostics::Contracts::Results::SpeedTest
