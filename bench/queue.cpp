// Round trip of an empty operation through the operation queue and the executor thread, against a
// bare mutex-and-condition-variable hand-off between two threads. Prints the ratio (target: at most 1.5).
#include <benchmark/benchmark.h>

#include "bench/BenchExecutorRig.hpp"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/coord/CancellationToken.hpp"
#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "sdk/Canon/CanonExecutorThreadValidator.hpp"
#include "sdk/Canon/CanonExecutorWorker.hpp"
#include "sdk/Canon/CanonInFlightOperationTracker.hpp"
#include "sdk/Canon/CanonOperationQueue.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Canon/Threading/EdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/LockingStrategyFactory.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopOperationQueue.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopThreadValidator.hpp"

namespace {

using namespace Lumiqhost;

constexpr const char* kBaseline = "BM_MutexConditionHandOff";
constexpr const char* kQueue = "BM_QueueRoundTrip";

// The baseline: one job handed to a second thread and its completion handed back, each direction with
// its own condition variable, notified after the mutex is released.
void BM_MutexConditionHandOff(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable jobPosted;
    std::condition_variable jobDone;
    bool job = false;
    bool done = false;
    bool quit = false;
    std::thread worker([&] {
        while (true) {
            {
                std::unique_lock lock(mutex);
                jobPosted.wait(lock, [&] { return job || quit; });
                if (quit) {
                    return;
                }
                job = false;
                done = true;
            }
            jobDone.notify_one();
        }
    });
    for (auto _ : state) {
        {
            std::lock_guard lock(mutex);
            job = true;
        }
        jobPosted.notify_one();
        std::unique_lock lock(mutex);
        jobDone.wait(lock, [&] { return done; });
        done = false;
    }
    {
        std::lock_guard lock(mutex);
        quit = true;
    }
    jobPosted.notify_one();
    worker.join();
}

// The production road: caller -> executor queue -> executor thread -> EDSDK lock -> tracker -> verdict.
void BM_QueueRoundTrip(benchmark::State& state) {
    auto pipeline = Lumiq::Log::LogPipeline::Silent();
    // The server's default level: Debug lines are filtered before anything is captured.
    const Lumiq::Log::LoggerFactory loggerFactory(pipeline, Lumiq::Log::LogLevel::Information);
    Bench::BenchExecutorRig rig(loggerFactory);
    const auto& queue = rig.queue;
    const auto& worker = rig.executor;

    const auto empty = [](Canon::CanonOperationContext<>&) { return true; };
    for (auto _ : state) {
        const Canon::CanonOperationResult<> result =
            queue->ExecuteOperationAsync(empty, Lumiq::Coord::CancellationToken::None(), "BenchAsync");
        benchmark::DoNotOptimize(result.IsSuccess());
    }

    Lumiq::Coord::CancellationTokenSource deadline;
    deadline.CancelAfter(std::chrono::seconds(10));
    worker->StopAsync(deadline.Token());
}

// Repeated, and compared by their medians, so that one noisy stretch on a busy machine does not decide.
BENCHMARK(BM_MutexConditionHandOff)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QueueRoundTrip)->UseRealTime()->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

class RatioReporter final : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double TimeOf(const std::string& name) const {
        const auto found = times_.find(name);
        return found == times_.end() ? 0.0 : found->second;
    }

  private:
    std::map<std::string, double> times_;
};

constexpr double kTargetRatio = 1.5;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double baseline = reporter.TimeOf(kBaseline);
    const double queue = reporter.TimeOf(kQueue);
    if (baseline > 0.0 && queue > 0.0) {
        const double ratio = queue / baseline;
        std::printf(
            "median queue round trip / median mutex-and-condition hand-off: %.2f (target: at most %.1f) %s\n",
            ratio, kTargetRatio, ratio <= kTargetRatio ? "OK" : "OVER TARGET");
    }
    return 0;
}
