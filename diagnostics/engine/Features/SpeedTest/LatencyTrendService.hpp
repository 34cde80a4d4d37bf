#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "diagnostics/contract/results/speedtest/DiagCaptureDerivedTimings.hpp"
#include "diagnostics/contract/results/speedtest/DiagCaptureLatencyTrend.hpp"

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

// Per camera model (exact text), the timings of the newest 64 speed-test shots of every status, kept in
// memory for the life of the process, and their 50th and 95th percentiles over the "PASS" shots. A
// percentile is the value at position ceiling(n x p) of the n present values sorted ascending, absent
// when fewer than 5 are present.
//
// One shared instance; any thread. The model map is guarded by its own mutex (get-or-create, a model's
// list made once); each model's list by another, held only to append and trim or to take the PASS
// snapshot. Never throws but std::bad_alloc.
class LatencyTrendService {
  public:
    static constexpr std::size_t kMaxSamplesPerModel = 64;
    static constexpr std::size_t kMinimumValues = 5;

    void RecordShot(const std::string& cameraModel,
                    const Contracts::Results::SpeedTest::DiagCaptureDerivedTimings& timings,
                    const std::string& status);
    Contracts::Results::SpeedTest::DiagCaptureLatencyTrend GetTrend(const std::string& cameraModel) const;

    static std::optional<std::int64_t> Percentile(std::span<const std::optional<std::int64_t>> values,
                                                  double p);

  private:
    struct ShotTimingsSample {
        std::optional<std::int64_t> EndToEndMs;
        std::optional<std::int64_t> CameraToEventMs;
        std::optional<std::int64_t> DownloadMs;
        std::optional<std::int64_t> HostFinalizeMs;
        std::string Status;
    };
    struct ModelSamples {
        std::mutex mutex;
        std::deque<ShotTimingsSample> samples;  // guarded by mutex; oldest first
    };

    std::shared_ptr<ModelSamples> Find(const std::string& cameraModel) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<ModelSamples>, std::less<>> models_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
