#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationTokenSource.hpp"
#include "base/coord/Forever.hpp"
#include "base/coord/OperationCanceledException.hpp"
#include "base/host/ApplicationLifetime.hpp"
#include "camera/Canon/CanonEventHandlers.hpp"
#include "camera/Canon/Events/Download/CanonDownloadMonitor.hpp"
#include "camera/Canon/Events/Download/CanonDownloadProcessor.hpp"
#include "camera/Canon/Events/Download/CanonDownloadQueue.hpp"
#include "camera/Canon/Events/Download/CanonDownloadWorker.hpp"
#include "camera/Canon/Events/Pending/CanonPendingEventQueue.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "camera/testing/FakeSdkLifecycleOperation.hpp"
#include "edsdk/EDSDK.h"
#include "sdk/Canon/EdsdkRunState.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Canon::Events::Download {
namespace {

using Canon::Testing::FakeCameraModel;
using Canon::Testing::FakeRef;
using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::OperationCanceledException;
using Lumiq::Log::LogLevel;
using Lumiq::Testing::CapturedLine;

// Answers every download with `outcome` (which may throw); journals "download <name>".
class FakeDownload final : public Operations::ICanonDownloadOperation {
  public:
    explicit FakeDownload(std::shared_ptr<Lumiq::Testing::Journal> journal) : journal_(std::move(journal)) {}
    // The call is journaled before the outcome is asked for, so it is recorded even when the
    // outcome throws.
    CanonOperationResult<std::int64_t> DownloadImageAsync(EDSDKLib::EdsRef,
                                                          const Operations::Results::DirItemInfo& info,
                                                          const std::shared_ptr<State::CameraListItem>&,
                                                          EDSDKLib::EdsProgressCallback,
                                                          const CancellationToken&, const CancellationToken&,
                                                          std::string*) override {
        journal_->Add("download " + info.Name());
        return outcome();
    }
    CanonOperationResult<std::int64_t> DownloadFileAsync(
        EDSDKLib::EdsRef, const Operations::Results::DirItemInfo&,
        const std::shared_ptr<State::CameraListItem>&, const std::string&, const std::optional<std::string>&,
        EDSDKLib::EdsProgressCallback, const CancellationToken&, const CancellationToken&) override {
        // Throws instead of returning a result, so that a processor calling this by mistake does
        // not pass unnoticed.
        throw std::logic_error("not used by the processor");
    }
    CanonOperationResult<> CancelDownloadAsync(EDSDKLib::EdsRef,
                                               const std::shared_ptr<State::CameraListItem>&,
                                               const CancellationToken&) override {
        throw std::logic_error("not used by the processor");
    }

    // Looked up at the moment of the download, so a test can replace it after the processor has
    // been built. The default reports success with 10 bytes.
    std::function<CanonOperationResult<std::int64_t>()> outcome = [] {
        return CanonOperationResult<std::int64_t>(true, "OK", 0, 10);
    };

  private:
    std::shared_ptr<Lumiq::Testing::Journal> journal_;
};

struct ProcessorRig {
    ProcessorRig() {
        list = std::make_shared<State::CameraList>(FakeRef(0x10), model.services);
        camera = list->AddCamera(FakeRef(0x100));
        // Download items are given back counted, answering `releaseCount`. The loop handles one item: once
        // it is given back, the next read ends the loop.
        release->release = [this](EDSDKLib::EdsRef, std::string_view name, const CancellationToken&,
                                  bool zeroRequired) {
            EXPECT_EQ(name, "CanonDownloadItem.DirItemRef");
            EXPECT_FALSE(zeroRequired);
            ++released;
            // Without this the loop would go on to wait for a second item and RunOne would not
            // return.
            loop.Cancel();
            // The callback reads releaseCount through this when the release happens, so a test can
            // still set it after construction.
            return CanonOperationResult<std::uint32_t>(true, "", 0, releaseCount);
        };
        // The processor shares queue, download, release and monitor with the rig, which is how
        // tests steer it and observe it from outside.
        processor = std::make_shared<CanonDownloadProcessor>(
            queue, download, release,
            CanonEventHandlers::Create(std::make_shared<State::CanonStateStore>(
                                           model.log.Factory(), std::make_shared<EdsdkRunState>()),
                                       std::make_shared<Pending::CanonPendingEventQueue>(),
                                       model.log.Factory()),
            monitor, model.log.Factory());
    }

    // Queues one item and runs the loop until it has been handled; the loop then ends by its token.
    void RunOne(const CancellationToken& monitorToken = CancellationToken::None()) {
        EDSDKLib::EdsDirectoryItemInfo info;
        info.FileName = "IMG_0001.JPG";
        info.Size = 10;
        // The item carries its own monitor token, apart from the loop's, so a test can cancel one
        // download without ending the loop.
        queue->EnqueueAsync(
            CanonDownloadItem(FakeRef(0x700), Operations::Results::DirItemInfo(FakeRef(0x700), info), camera,
                              monitorToken),
            CancellationToken::None());
        // The loop has no normal return here: cancellation of its token ends it, so the exception
        // is the expected outcome. The call runs on the test's thread, and after it returns the
        // results can be read without waiting.
        EXPECT_THROW(processor->ProcessDownloadsAsync(loop.Token()), OperationCanceledException);
    }
    // True for exactly one matching line, so a message logged twice fails as well as one not
    // logged. Level, text and the presence of an exception must all match.
    bool Logged(LogLevel level, const std::string& message, bool withException = false) const {
        const auto lines = model.log.Lines();
        return std::count(lines.begin(), lines.end(), CapturedLine{level, message, withException}) == 1;
    }
    std::string Id() const { return "CameraId: 0 ServiceId: " + std::to_string(camera->ServiceId()); }

    // Comes first because the fake download and the monitor below take their journal and log
    // factory from it while they are initialised.
    FakeCameraModel model;
    std::shared_ptr<State::CameraList> list;
    std::shared_ptr<State::CameraListItem> camera;
    std::shared_ptr<CanonDownloadQueue> queue = std::make_shared<CanonDownloadQueue>();
    std::shared_ptr<FakeDownload> download = std::make_shared<FakeDownload>(model.journal);
    std::shared_ptr<Canon::Testing::FakeSdkLifecycleOperation> release =
        std::make_shared<Canon::Testing::FakeSdkLifecycleOperation>();
    // Counts the calls of the release callback, so a double release would show as 2.
    int released = 0;
    std::uint32_t releaseCount = 0;
    std::shared_ptr<CanonDownloadMonitor> monitor =
        std::make_shared<CanonDownloadMonitor>(model.log.Factory());
    std::shared_ptr<CanonDownloadProcessor> processor;
    // Stays cancelled after the first run, so a rig is good for one item; tests that need several
    // build a new one.
    CancellationTokenSource loop;
};

struct ProcessorCase {
    const char* name;
    // Sets the download's outcome.
    std::function<void(ProcessorRig&)> arrange;
    bool success;
    bool wasCancelled;
    std::int64_t bytes;
    // True for success alone: after a failure or a cancellation the cleanup stays pending in the
    // monitor.
    bool cleanupRuns;
    // False just for the row whose loop token is cancelled during the download. The other rows
    // give the item back, even after an exception.
    bool released;
};

class CanonDownloadProcessorCaseTest : public ::testing::TestWithParam<ProcessorCase> {};

TEST_P(CanonDownloadProcessorCaseTest, ReportsCleansUpAndReleases) {
    const ProcessorCase& c = GetParam();
    ProcessorRig rig;
    bool cleanupRan = false;
    // Scheduled before the run, as the processor looks for a cleanup while it handles the item.
    rig.monitor->SchedulePostDownloadCleanup(*rig.camera,
                                             [&](const CancellationToken&) { cleanupRan = true; });
    // Has to be prepared before RunOne, because a waiter registered after the start would not be
    // resolved by this download.
    auto waitHandle = rig.monitor->PrepareWaitForDownload(*rig.camera, std::nullopt);
    c.arrange(rig);
    rig.RunOne();

    // Guards the wait below, which has no bound and would hang on a pending handle.
    ASSERT_TRUE(waitHandle.Completion().IsCompleted());
    const DownloadCompletionResult result = waitHandle.Completion().Wait(CancellationToken::None());
    EXPECT_EQ(result.Success, c.success);
    EXPECT_EQ(result.WasCancelled, c.wasCancelled);
    EXPECT_EQ(result.Bytes, c.bytes);
    EXPECT_EQ(cleanupRan, c.cleanupRuns);
    EXPECT_EQ(rig.released, c.released ? 1 : 0);
    // Each outcome, exceptions included, must end the download it started; otherwise waits for all
    // downloads would run into their timeout.
    EXPECT_EQ(rig.monitor->InFlightCount(), 0);
}

const ProcessorCase kProcessorCases[] = {
    {"SuccessCompletesRunsTheCleanupAndReleases", [](ProcessorRig&) {}, true, false, 10, true, true},
    {"FailureKeepsTheCleanupAndStillReleases",
     [](ProcessorRig& r) {
         // A returned failure keeps its byte count: the 4 given here arrive in the waiter's
         // result.
         r.download->outcome = [] {
             return CanonOperationResult<std::int64_t>(false, "EdsDownload() Error", EDS_ERR_DEVICE_BUSY, 4);
         };
     },
     false, false, 4, false, true},
    {"ExceptionFailsWithNoBytesAndStillReleases",
     [](ProcessorRig& r) {
         // An exception carries no byte count, so the result reports 0, and it counts as a failure
         // rather than a cancellation.
         r.download->outcome = []() -> CanonOperationResult<std::int64_t> {
             throw std::runtime_error("disk gone");
         };
     },
     false, false, 0, false, true},
    {"CancellationIsReportedAsSuchAndReleasedWhileTheLoopRuns",
     [](ProcessorRig& r) {
         // The exception comes with a token that is not cancelled and the loop is still running,
         // so the item is released as usual.
         r.download->outcome = []() -> CanonOperationResult<std::int64_t> {
             throw OperationCanceledException(CancellationToken::None());
         };
     },
     false, true, 0, false, true},
    {"NothingIsReleasedOnceTheLoopsTokenIsCancelled",
     [](ProcessorRig& r) {
         // Cancels the loop from inside the download. This replaces the release callback as the
         // thing that ends RunOne, since no release follows.
         r.download->outcome = [&r]() -> CanonOperationResult<std::int64_t> {
             r.loop.Cancel();
             throw OperationCanceledException(r.loop.Token());
         };
     },
     false, true, 0, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CanonDownloadProcessorCaseTest, ::testing::ValuesIn(kProcessorCases),
                         [](const ::testing::TestParamInfo<ProcessorCase>& info) { return info.param.name; });

TEST(CanonDownloadProcessorTest, AFailureCutOffByTheMonitorIsACancellationWithItsBytes) {
    ProcessorRig rig;
    auto waitHandle = rig.monitor->PrepareWaitForDownload(*rig.camera, std::nullopt);
    CancellationTokenSource monitorSource;
    // Cancelled before the item is queued, so the token is already set when the download returns
    // its failure.
    monitorSource.Cancel();
    // The failure is returned, not thrown. The cancelled monitor token is what turns it into a
    // cancellation, and the 7 bytes are kept, whereas a thrown cancellation reports 0.
    rig.download->outcome = [] {
        return CanonOperationResult<std::int64_t>(false, "Download cancelled by monitor", 5, 7);
    };
    rig.RunOne(monitorSource.Token());
    const DownloadCompletionResult result = waitHandle.Completion().Wait(CancellationToken::None());
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.WasCancelled);
    EXPECT_EQ(result.Bytes, 7);
    // ObjectRef is written in decimal: the 0x700 of the queued item reads 1792. The line is still
    // logged as an error although the waiter sees a cancellation.
    EXPECT_TRUE(rig.Logged(LogLevel::Error, "DownloadImage failed. CamId=" + rig.Id() +
                                                ", ObjectRef=1792, Message=Download cancelled by monitor"));
}

TEST(CanonDownloadProcessorTest, ReleaseCountsOtherThanZeroAreLogged) {
    // 0xFFFFFFFF is logged as -1, its value as a signed 32-bit number, and as an error. A
    // remaining count of 2 gives a warning.
    for (const std::uint32_t count : {0xFFFFFFFFU, 2U}) {
        ProcessorRig rig;
        rig.releaseCount = count;
        rig.RunOne();
        if (count == 0xFFFFFFFFU) {
            EXPECT_TRUE(rig.Logged(LogLevel::Error,
                                   "EdsRelease(DirItemRef) failed. CamIndex=" + rig.Id() + ", RefCnt=-1"));
        } else {
            EXPECT_TRUE(rig.Logged(
                LogLevel::Warning,
                "EdsRelease(DirItemRef) returned RefCnt > 0. CamIndex=" + rig.Id() + ", RefCnt=2"));
        }
    }
}

// Covers the two ways a loop can end: at once with an exception, or by cancellation after blocking
// for as long as the worker lets it run.
class EndingProcessor final : public ICanonDownloadProcessor {
  public:
    explicit EndingProcessor(bool fails) : fails_(fails) {}
    void ProcessDownloadsAsync(const CancellationToken& token) override {
        if (fails_) {
            throw std::runtime_error("channel broke");
        }
        // Returns when the token is cancelled; the next line then turns that into the exception a
        // cancelled loop ends with.
        token.WaitFor(Lumiq::Coord::kForever);
        token.ThrowIfCancellationRequested();
    }

  private:
    bool fails_;
};

TEST(CanonDownloadWorkerTest, AnyEndOfTheLoopAsksTheApplicationToStop) {
    for (const bool fails : {false, true}) {
        FakeCameraModel model;
        auto lifetime = std::make_shared<Lumiq::Host::ApplicationLifetime>();
        auto worker = std::make_shared<CanonDownloadWorker>(
            lifetime, std::make_shared<EndingProcessor>(fails), model.log.Factory());
        worker->StartAsync(CancellationToken::None());
        // The failing loop ends by itself, so the stop request below must come without help. The
        // other one blocks until the worker is stopped.
        if (!fails) {
            worker->StopAsync(CancellationTokenSource::CreateBounded(std::chrono::seconds(10)).Token());
        }
        EXPECT_TRUE(lifetime->StopRequested().WaitFor(std::chrono::seconds(10)));
        // Stops the worker in both cases before the log is read; for the loop that does not fail
        // this is a second stop, which must do no harm.
        worker->StopAsync(CancellationTokenSource::CreateBounded(std::chrono::seconds(10)).Token());
        const auto lines = model.log.Lines();
        const CapturedLine ended =
            fails ? CapturedLine{LogLevel::Error, "An error occurred while processing downloads", true}
                  : CapturedLine{LogLevel::Information, "Canon download processing cancelled", false};
        EXPECT_EQ(std::count(lines.begin(), lines.end(), ended), 1) << fails;
        // The request to stop must be the last line, after the one that tells how the loop ended.
        EXPECT_EQ(lines.back(),
                  (CapturedLine{LogLevel::Debug, "Canon download worker is stopping. Stopping application",
                                false}));
    }
}

}  // namespace
}  // namespace Lumiqhost::Canon::Events::Download
