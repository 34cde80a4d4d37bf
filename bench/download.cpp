// A 256 MiB camera card file through the whole download road (download queue, processor, executor
// queue and thread, 5 MiB chunk steps, ".part" file, rename) against a baseline that calls the same
// item's stream and 5,242,880-byte EdsDownload chunks straight on the binding in a bare loop into a
// plain file. Runs alternate, files are deleted between runs; prints the median over the rounds of our
// throughput over the baseline's (target: at least 0.85). Needs the simulator in the bundle path of the build
// tree.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/SystemMonotonicClock.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "base/log/LogPipeline.hpp"
#include "base/log/LoggerFactory.hpp"
#include "bench/BenchExecutorRig.hpp"
#include "camera/Canon/CanonEventHandlers.hpp"
#include "camera/Canon/Events/Download/CanonDownloadMonitor.hpp"
#include "camera/Canon/Events/Download/CanonDownloadProcessor.hpp"
#include "camera/Canon/Events/Download/CanonDownloadQueue.hpp"
#include "camera/Canon/Events/Download/CanonDownloadWorker.hpp"
#include "camera/Canon/Events/Pending/CanonPendingEventQueue.hpp"
#include "camera/Canon/Operations/Impl/CanonDownloadOperation.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/CanonExecutorThreadValidator.hpp"
#include "sdk/Canon/CanonExecutorWorker.hpp"
#include "sdk/Canon/CanonInFlightOperationTracker.hpp"
#include "sdk/Canon/CanonOperationQueue.hpp"
#include "sdk/Canon/EdsdkPlatformInfo.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "sdk/Canon/Threading/EdSdkThreadSynchronization.hpp"
#include "sdk/Canon/Threading/LockingStrategyFactory.hpp"
#include "sdk/EDSDKLib/EDSDK.hpp"
#include "sdk/EDSDKLib/EdsdkBinding.hpp"
#include "sdk/EDSDKLib/NativeLibrary.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopOperationQueue.hpp"
#include "sdk/Infrastructure/MainLoop/IMainLoopThreadValidator.hpp"

namespace {

using namespace Lumiqhost;
using EDSDKLib::EDSDK;
using EDSDKLib::EdsRef;
using Lumiq::Coord::CancellationToken;
namespace fs = std::filesystem;

constexpr std::uint64_t kFileBytes = 256ULL * 1024 * 1024;
// 256 MiB is 51 full chunks and a rest of 1 MiB, so the baseline makes 52 download calls per file.
constexpr std::uint64_t kChunk = 5242880;
// Odd, so that the median is a single round's ratio.
constexpr int kRounds = 7;
constexpr double kTarget = 0.85;

// Releases through the queue; the rest is never used here.
class QueuedRelease final : public Canon::Operations::ICanonSdkLifecycleOperation {
  public:
    explicit QueuedRelease(std::shared_ptr<Canon::ICanonOperationQueue> queue) : queue_(std::move(queue)) {}
    // Throwing shows at once when a change makes the download road depend on a call the bench does
    // not provide.
    Canon::CanonOperationResult<> EdsInitializeSdkAsync(const CancellationToken&) override {
        throw std::logic_error("not used");
    }
    Canon::CanonOperationResult<> EdsTerminateSdkAsync(const CancellationToken&) override {
        throw std::logic_error("not used");
    }
    // The description and the flag are ignored; only the reference and the token matter here.
    Canon::CanonOperationResult<std::uint32_t> ReleaseResourceAsync(EdsRef reference, std::string_view,
                                                                    const CancellationToken& token,
                                                                    bool) override {
        return queue_->ExecuteOperationAsync<std::uint32_t>(
            [reference](Canon::CanonOperationContext<std::uint32_t>& c) {
                // The SDK's answer travels in Data, while returning true says only that the
                // release was carried out.
                c.Data = EDSDK::EdsRelease(reference);
                return true;
            },
            token, "ReleaseResourceAsync");
    }
    Canon::CanonOperationResult<std::uint32_t> DiscardObjectEventRefAsync(
        EdsRef reference, std::uint32_t, const CancellationToken& token) override {
        // Takes the same queued path as any other release; the number that comes with the
        // reference is not used.
        return ReleaseResourceAsync(reference, "", token, false);
    }

  private:
    std::shared_ptr<Canon::ICanonOperationQueue> queue_;
};

// Closes sessions on the executor, like every other SDK call of the setup. The calls it does not
// support answer with a fixed result instead of throwing.
class QueuedSession final : public Canon::Operations::ICanonSessionOperation {
  public:
    explicit QueuedSession(std::shared_ptr<Canon::ICanonOperationQueue> queue) : queue_(std::move(queue)) {}
    Canon::CanonOperationResult<> CloseCameraAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const CancellationToken& token) override {
        return queue_->ExecuteOperationAsync(
            [camera](Canon::CanonOperationContext<>& c) {
                // The assignment keeps the SDK's error code in the context, and the comparison
                // turns it into the operation's success: 0 gives true.
                return (c.EdsError = EDSDK::EdsCloseSession(camera->CameraReference())) == 0;
            },
            token, "CloseCameraAsync");
    }
    void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<Canon::State::CameraListItem>&,
                                            const CancellationToken&) override {}
    Canon::CanonOperationResult<> ExtendCameraShutDownTimerAsync(
        const std::shared_ptr<Canon::State::CameraListItem>&, const CancellationToken&) override {
        // Reports success without touching the camera.
        return Canon::CanonOperationResult<>(true, "", 0);
    }
    // The bench opens its cameras itself; the rest of the session services are not used.
    Canon::CanonOperationResult<> OpenCameraAsync(const std::shared_ptr<Canon::ICanonEventHandlers>&,
                                                  const std::shared_ptr<Canon::State::CameraListItem>&,
                                                  const CancellationToken&) override {
        return Canon::CanonOperationResult<>::CreateFailed("not used by the bench", 0);
    }
    Canon::CanonOperationResult<EDSDKLib::EdsSaveTo> GetSaveToAsync(
        const std::shared_ptr<Canon::State::CameraListItem>&, const CancellationToken&) override {
        return Canon::CanonOperationResult<EDSDKLib::EdsSaveTo>(false, "not used by the bench", 0,
                                                                EDSDKLib::EdsSaveTo::Camera);
    }
    Canon::CanonOperationResult<> SetSaveToAsync(const std::shared_ptr<Canon::State::CameraListItem>&,
                                                 EDSDKLib::EdsSaveTo, const CancellationToken&) override {
        return Canon::CanonOperationResult<>::CreateFailed("not used by the bench", 0);
    }
    Canon::CanonOperationResult<> SetUnlimitedHostCapacityAsync(
        const std::shared_ptr<Canon::State::CameraListItem>&, const CancellationToken&) override {
        return Canon::CanonOperationResult<>::CreateFailed("not used by the bench", 0);
    }

  private:
    std::shared_ptr<Canon::ICanonOperationQueue> queue_;
};

// EDSDK calls report success as 0, so any other value becomes an exception that names the failed
// call.
void Check(std::uint32_t error, const char* what) {
    if (error != 0) {
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(error));
    }
}

// The caller owns the returned reference and has to release it or hand it on.
EdsRef ChildAt(EdsRef parent, std::int32_t index) {
    EdsRef child = nullptr;
    Check(EDSDK::EdsGetChildAtIndex(parent, index, child), "EdsGetChildAtIndex");
    return child;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main() {  // NOLINT(bugprone-exception-escape): a failed call ends the bench, by std::terminate
    // The process id keeps the folders of two benches running at once apart.
    const fs::path work = fs::temp_directory_path() / ("lumiq-bench-download-" + std::to_string(::getpid()));
    fs::create_directories(work);
    // One camera with one card that holds a single file in DCIM/100SIMCM. That is why index 0 is
    // right at each level below, from the camera list down to the file.
    const std::string scenario =
        R"({"version": 1, "models": {"A": {"description": "SIM Camera A"}}, "cameras": [{"model": "A", "port": )"
        R"("sim-usb:001:0", "body_id": "SIM0", "cards": [{"label": "SD1", "files": {"DCIM/100SIMCM": [{"name": )"
        R"("BIG.CR3", "bytes": )" +
        std::to_string(kFileBytes) + "}]}}]}]}";
    // Opened from the binding's own path, because the scenario has to reach the same simulator
    // that the EDSDK calls talk to.
    void* sim = EDSDKLib::NativeLibrary::Open(EDSDKLib::EdsdkBinding::Process().LibraryPath());
    auto loadScenario = reinterpret_cast<std::uint32_t (*)(const char*)>(
        EDSDKLib::NativeLibrary::TrySymbol(sim, "EdsSimLoadScenario"));
    // A library that lacks this symbol ends the bench here with exit code 1, before any SDK call.
    // The scenario has to be in place before the SDK starts and the cameras are listed.
    if (loadScenario == nullptr || loadScenario(scenario.c_str()) != 0) {
        std::fprintf(stderr, "the camera simulator could not be loaded from the bundle path\n");
        return 1;
    }

    auto pipeline = Lumiq::Log::LogPipeline::Silent();
    const Lumiq::Log::LoggerFactory loggers(pipeline, Lumiq::Log::LogLevel::Information);
    Bench::BenchExecutorRig rig(loggers);
    const auto& queue = rig.queue;
    const auto& executor = rig.executor;
    const auto& lifetime = rig.lifetime;
    // Runs a body as an operation on the executor. Callers capture locals by reference and read
    // them right after the call, so they depend on it not returning before the body has finished.
    const auto run = [&](const std::function<void()>& body) {
        queue->ExecuteOperationAsync(
            [body](Canon::CanonOperationContext<>&) {
                body();
                return true;
            },
            CancellationToken::None(), "Bench");
    };

    // The SDK, the camera with an open session and its card's folder 100SIMCM, all on the executor.
    EdsRef listRef = nullptr;
    // These references are set inside the operation below but used by the code after it, so they
    // live out here.
    EdsRef cameraRef = nullptr;
    EdsRef folder = nullptr;
    run([&] {
        Check(EDSDK::EdsInitializeSDK(), "EdsInitializeSDK");
        Check(EDSDK::EdsGetCameraList(listRef), "EdsGetCameraList");
        // The session has to be open before the camera's card and folders are walked.
        cameraRef = ChildAt(listRef, 0);
        Check(EDSDK::EdsOpenSession(cameraRef), "EdsOpenSession");
        const EdsRef volume = ChildAt(cameraRef, 0);
        const EdsRef dcim = ChildAt(volume, 0);
        folder = ChildAt(dcim, 0);
        // The two parents served only to reach the folder. The folder's own reference is kept for
        // all rounds and released before the SDK ends.
        EDSDK::EdsRelease(dcim);
        EDSDK::EdsRelease(volume);
    });
    // A fresh reference to the big file (the processor gives each one back) and what the camera says of it.
    const auto itemOfBigFile = [&] {
        EdsRef item = nullptr;
        EDSDKLib::EdsDirectoryItemInfo info;
        run([&] {
            // Asks for the child again on each call, so each round has a reference of its own to
            // release without affecting the next round.
            item = ChildAt(folder, 0);
            Check(EDSDK::EdsGetDirectoryItemInfo(item, info), "EdsGetDirectoryItemInfo");
        });
        return Canon::Operations::Results::DirItemInfo(item, info);
    };

    // A separate object from the run state the rig gives its worker; this one is for the state
    // store, which would otherwise not learn that the SDK is up.
    auto sdkRunning = std::make_shared<Canon::EdsdkRunState>();
    sdkRunning->MarkSdkRunning();  // the bench starts the SDK itself, outside the lifecycle operation
    auto store = std::make_shared<Canon::State::CanonStateStore>(loggers, sdkRunning);
    // The same object serves the camera services and the processor, so both release references
    // through the one queue.
    auto lifecycle = std::make_shared<QueuedRelease>(queue);
    auto services =
        Canon::State::CameraModelServices::Create(lifecycle, std::make_shared<QueuedSession>(queue), loggers);
    // From here on the list stands for the camera references: the bench does not release listRef
    // or cameraRef itself but clears the list before it ends the SDK.
    auto list = std::make_shared<Canon::State::CameraList>(listRef, services);
    auto camera = list->AddCamera(cameraRef);
    // The session was opened straight on the binding, so the camera's state has to be set by hand
    // to match.
    camera->SetCameraState(Canon::State::CameraListItem::CameraStateType::Opened);
    store->SetCameraList(list);

    // Links the two sides of a download: the loop below takes a waiter and a cancellation token
    // from it, and the processor is given the same monitor.
    auto monitor = std::make_shared<Canon::Events::Download::CanonDownloadMonitor>(loggers);
    // Filled by the loop below and handed to the processor, which the download worker drives.
    auto downloads = std::make_shared<Canon::Events::Download::CanonDownloadQueue>();
    auto processor = std::make_shared<Canon::Events::Download::CanonDownloadProcessor>(
        downloads,
        std::make_shared<Canon::Operations::Impl::CanonDownloadOperation>(queue, lifetime, loggers),
        lifecycle,
        Canon::CanonEventHandlers::Create(
            store, std::make_shared<Canon::Events::Pending::CanonPendingEventQueue>(), loggers),
        monitor, loggers);
    auto downloadWorker =
        std::make_shared<Canon::Events::Download::CanonDownloadWorker>(lifetime, processor, loggers);
    // Started before the rounds, so that the timed part does not include starting the worker.
    downloadWorker->StartAsync(CancellationToken::None());

    const fs::path takeFolder = work / "take";
    // The name "big" comes from the settings made in each round, the extension from the camera's
    // BIG.CR3.
    const fs::path target = takeFolder / "big.CR3";
    const fs::path plain = work / "baseline.CR3";
    // The totals serve only the printed MiB/s figures; the verdict rests on the ratios of the
    // single rounds.
    double oursSeconds = 0;
    double baselineSeconds = 0;
    std::vector<double> roundRatios;  // baseline time over ours: our throughput over the baseline's
    // Counts files of the wrong size and failed downloads, so that one bad round does not stop the
    // others.
    int failures = 0;
    // The two runs of a round follow each other directly, so a slow stretch of the machine tends
    // to hit both and cancel out in their ratio.
    for (int round = 0; round < kRounds; ++round) {
        // Baseline: the same item's chunks straight on the binding, on this thread, into a plain file.
        {
            // Fetched before the clock starts, as in the other run, so looking up the file counts
            // for neither side.
            const auto item = itemOfBigFile();
            const auto start = std::chrono::steady_clock::now();
            EdsRef stream = nullptr;
            Check(EDSDK::EdsCreateFileStream(plain.string(), kEdsFileCreateDisposition_CreateAlways,
                                             kEdsAccess_ReadWrite, stream),
                  "EdsCreateFileStream");
            for (std::uint64_t done = 0; done < item.Size(); done += kChunk) {
                // The last chunk is shorter: after 51 chunks 1,048,576 bytes are left, and min
                // picks that rest instead of kChunk.
                Check(EDSDK::EdsDownload(item.ItemReference(), std::min(kChunk, item.Size() - done), stream),
                      "EdsDownload");
            }
            Check(EDSDK::EdsDownloadComplete(item.ItemReference()), "EdsDownloadComplete");
            // The stream is released inside the timed stretch, so finishing the file counts as
            // part of the baseline.
            EDSDK::EdsRelease(stream);
            const double seconds = Seconds(std::chrono::steady_clock::now() - start);
            baselineSeconds += seconds;
            // Holds the baseline's seconds for now; the second half of the round divides this
            // entry by its own time.
            roundRatios.push_back(seconds);
            // No processor is involved in this run, so the item's reference is given back here.
            EDSDK::EdsRelease(item.ItemReference());
            failures += fs::file_size(plain) == kFileBytes ? 0 : 1;
            // Removed outside the timed stretch, so that the next run does not find this file on
            // the disk.
            fs::remove(plain);
        }
        // Ours: one queued download item through the processor, timed from the queue to the waiter's end.
        {
            // Done again in each round, before the item is queued: the settings say where the file
            // goes, and the file count must start from 0 again.
            camera->UpdateNextImage([&](Canon::State::CameraListItem::NextImageSettings& next) {
                next.NextImageState = LumiqServerApi::Abstraction::Enum::NextImageStateType::WaitForDownload;
                next.NextImageFile = "big";
                next.NextImagePath = takeFolder.string();
                next.ExpectedFileCount = 2;
                next.FileCount = 0;
            });
            const auto item = itemOfBigFile();
            // The waiter is taken before the item is queued; otherwise a quick download could end
            // before anyone was waiting for it.
            auto waiter = monitor->PrepareWaitForDownload(*camera, std::nullopt);
            const auto start = std::chrono::steady_clock::now();
            // The item carries the camera's current cancellation token and the reference, which
            // the bench does not release afterwards.
            downloads->EnqueueAsync(
                Canon::Events::Download::CanonDownloadItem(item.ItemReference(), item, camera,
                                                           monitor->GetDownloadCancellationToken(*camera)),
                CancellationToken::None());
            // Blocks until the download is reported as ended, so the time covers the queue, the
            // processor and the executor.
            const auto result = waiter.Completion().Wait(CancellationToken::None());
            const double seconds = Seconds(std::chrono::steady_clock::now() - start);
            oursSeconds += seconds;
            // Both runs move the same number of bytes, so the ratio of times is the inverse ratio
            // of throughputs: 0.9 s for the baseline and 1.0 s for ours give 0.90.
            roundRatios.back() /= seconds;
            // A reported success is not enough; the file must also be at its final name with its
            // full size.
            failures += result.Success && fs::file_size(target) == kFileBytes ? 0 : 1;
            fs::remove_all(takeFolder);
        }
    }

    // One limit of 30 s covers all the stops below together, not each one.
    Lumiq::Coord::CancellationTokenSource deadline;
    deadline.CancelAfter(std::chrono::seconds(30));
    // The download worker stops first, so that no download still uses the references released
    // next.
    downloadWorker->StopAsync(deadline.Token());
    run([&] { EDSDK::EdsRelease(folder); });
    list->ClearAsync(deadline.Token());
    // The SDK is ended on the executor like the calls before it, so the executor has to be the
    // last to stop.
    run([] { EDSDK::EdsTerminateSDK(); });
    executor->StopAsync(deadline.Token());
    fs::remove_all(work);

    // The median of the rounds' ratios, so that one noisy stretch on a shared machine does not decide.
    std::sort(roundRatios.begin(), roundRatios.end());
    // With seven sorted ratios this is index 3, with three rounds on either side.
    const double ratio = roundRatios[roundRatios.size() / 2];
    // Seven rounds of 256 MiB make 1792 MiB for each side.
    const double mib = static_cast<double>(kFileBytes) * kRounds / (1024.0 * 1024.0);
    // These are averages over all rounds, so their quotient can differ from the median ratio
    // printed next.
    std::printf("baseline: %.1f MiB/s, download road: %.1f MiB/s over %d alternating rounds of 256 MiB\n",
                mib / baselineSeconds, mib / oursSeconds, kRounds);
    // A failed download outranks the ratio, since the time of an incomplete file says nothing
    // about speed.
    std::printf(
        "median download road throughput / bare binding loop throughput: %.2f (target: at least %.2f) %s\n",
        ratio, kTarget, failures == 0 ? (ratio >= kTarget ? "OK" : "UNDER TARGET") : "FAILED DOWNLOADS");
    // Only failed downloads change the exit code; a ratio under the target is printed but still
    // returns 0.
    return failures == 0 ? 0 : 1;
}
