/*
 * Keeps recent shot timings by camera model and turns them into percentiles on request. RecordShot
 * appends to the model's list, while GetTrend finds the list, copies out the passed shots and
 * hands each kind of timing to Percentile. The map's mutex is left before a list's mutex is taken,
 * so work on one model does not block the others.
 */
#include "diagnostics/engine/Features/SpeedTest/LatencyTrendService.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Lumiqhost::Diagnostics::Features::SpeedTest {

using Contracts::Results::SpeedTest::DiagCaptureDerivedTimings;
using Contracts::Results::SpeedTest::DiagCaptureLatencyTrend;

void LatencyTrendService::RecordShot(const std::string& cameraModel, const DiagCaptureDerivedTimings& timings,
                                     const std::string& status) {
    std::shared_ptr<ModelSamples> model;
    {
        std::lock_guard lock(mutex_);
        auto& slot = models_[cameraModel];
        // A new slot holds a null pointer. Filling it under the same lock makes two first shots of
        // a model share one list.
        if (!slot) {
            slot = std::make_shared<ModelSamples>();
        }
        model = slot;
    }
    std::lock_guard lock(model->mutex);
    model->samples.push_back({timings.EndToEndMs(), timings.CameraToEventMs(), timings.DownloadMs(),
                              timings.HostFinalizeMs(), status});
    // Each call appends one sample, so removing one is enough: the 65th shot pushes out the first.
    if (model->samples.size() > kMaxSamplesPerModel) {
        model->samples.pop_front();
    }
}

std::shared_ptr<LatencyTrendService::ModelSamples> LatencyTrendService::Find(
    const std::string& cameraModel) const {
    std::lock_guard lock(mutex_);
    const auto found = models_.find(cameraModel);
    return found == models_.end() ? nullptr : found->second;
}

DiagCaptureLatencyTrend LatencyTrendService::GetTrend(const std::string& cameraModel) const {
    const std::shared_ptr<ModelSamples> model = Find(cameraModel);
    if (!model) {
        // An unknown model gets a trend with just its name filled in, and no list is created for
        // it.
        return DiagCaptureLatencyTrend(DiagCaptureLatencyTrend::Fields{.CameraModel = cameraModel});
    }
    std::vector<std::optional<std::int64_t>> endToEnd, cameraToEvent, download, hostFinalize;
    {
        std::lock_guard lock(model->mutex);
        for (const ShotTimingsSample& sample : model->samples) {
            // Other shots still use up places in the window: with 61 failures among 64 samples, 3
            // values remain and the percentiles are absent.
            if (sample.Status != "PASS") {
                continue;
            }
            endToEnd.push_back(sample.EndToEndMs);
            cameraToEvent.push_back(sample.CameraToEventMs);
            download.push_back(sample.DownloadMs);
            hostFinalize.push_back(sample.HostFinalizeMs);
        }
    }
    // The count is of passed shots, including those lacking a timing, so it can be 5 or more while
    // a percentile is absent.
    return DiagCaptureLatencyTrend(cameraModel, static_cast<std::int32_t>(endToEnd.size()),
                                   Percentile(endToEnd, 0.5), Percentile(endToEnd, 0.95),
                                   Percentile(cameraToEvent, 0.5), Percentile(cameraToEvent, 0.95),
                                   Percentile(download, 0.5), Percentile(download, 0.95),
                                   Percentile(hostFinalize, 0.5), Percentile(hostFinalize, 0.95));
}

std::optional<std::int64_t> LatencyTrendService::Percentile(
    std::span<const std::optional<std::int64_t>> values, double p) {
    std::vector<std::int64_t> present;
    for (const auto& value : values) {
        if (value) {
            present.push_back(*value);
        }
    }
    if (present.size() < kMinimumValues) {
        return std::nullopt;
    }
    std::sort(present.begin(), present.end());
    const double n = static_cast<double>(present.size());
    // With 5 values, p 0.5 gives ceil(2.5) - 1 = 2, the third smallest, and p 0.95 gives
    // ceil(4.75) - 1 = 4, the largest. Below 20 values the 95th percentile is always the largest.
    // The clamp keeps the index in range for p of 0 or above 1.
    const double index = std::clamp(std::ceil(n * p) - 1.0, 0.0, n - 1.0);
    return present[static_cast<std::size_t>(index)];
}

}  // namespace Lumiqhost::Diagnostics::Features::SpeedTest
