/*
 * Tracks downloads from start to end and wakes whoever waits for them. A start raises the
 * in-flight count and stamps the matching waiters; the end takes those waiters out, gives them a
 * result and lowers the count, and the count reaching zero completes the shared all-done signal.
 * Cancellation runs beside this through one global source and a linked source per camera, which
 * are renewed once they are spent. The state changes under one mutex, and the affected waiters are
 * copied out so that they can be signalled after it is released. Each start needs exactly one
 * matching end report.
 */
#include "camera/Canon/Events/Download/CanonDownloadMonitor.hpp"

#include <exception>
#include <utility>

#include "base/coord/OperationCanceledException.hpp"
#include "base/coord/TimeoutException.hpp"
#include "base/text/AsciiCase.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"

namespace Lumiqhost::Canon::Events::Download {

using Lumiq::Coord::CancellationToken;
using Lumiq::Coord::CancellationTokenSource;
using Lumiq::Coord::Completion;
using State::CameraListItem;
using State::CameraListItemExtensions;
using Clock = std::chrono::system_clock;

CanonDownloadMonitor::CanonDownloadMonitor(const Lumiq::Log::LoggerFactory& loggerFactory)
    : logger_(loggerFactory.CreateLogger(kSourceContext)) {}

bool CanonDownloadMonitor::DownloadWaiter::MatchesStart(const std::string& cameraFileName) const {
    // A waiter follows a single download: once stamped, it ignores later starts, even of a file
    // with the same name.
    if (StartedAtUtc) {
        return false;
    }
    // Without an expected name the first file to start is taken. With one, letter case is ignored,
    // so "IMG_0001.JPG" matches "img_0001.jpg".
    return !ExpectedFileName || Lumiq::Text::EqualsIgnoreCaseAscii(*ExpectedFileName, cameraFileName);
}

CancellationToken CanonDownloadMonitor::GetDownloadCancellationToken(const CameraListItem& camera) {
    const std::string cameraId = CameraListItemExtensions::GetId(camera);
    std::lock_guard lock(mutex_);
    // A camera seen for the first time gets a source linked to the global one. A spent source is
    // renewed only if the global source is live and the latch is down; otherwise the caller
    // receives the cancelled token, so a download announced during a shutdown does not start
    // afresh.
    auto found = cameraSources_.find(cameraId);
    if (found == cameraSources_.end()) {
        found =
            cameraSources_
                .emplace(cameraId, CancellationTokenSource::CreateLinkedTokenSource(globalSource_.Token()))
                .first;
    } else if (found->second.IsCancellationRequested() && !globalSource_.IsCancellationRequested() &&
               !cancelledUntilSdkStart_) {
        // The old source is cancelled already: dropping it cannot un-cancel a token it handed out.
        found->second = CancellationTokenSource::CreateLinkedTokenSource(globalSource_.Token());
    }
    return found->second.Token();
}

void CanonDownloadMonitor::RequestCancellationAll() {
    std::lock_guard lock(mutex_);
    logger_.Information("Download cancellation requested for all cameras");
    globalSource_.Cancel();
    for (auto& [cameraId, source] : cameraSources_) {
        source.Cancel();
    }
}

void CanonDownloadMonitor::RequestCancellationUntilSdkStart() {
    {
        // The latch goes up before anything is cancelled. In the opposite order, the last download
        // could end between the two steps and renew the global source, and new downloads would
        // then get live tokens during the shutdown. The lock is given up before the next call
        // because RequestCancellationAll takes the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        cancelledUntilSdkStart_ = true;
    }
    RequestCancellationAll();
}

void CanonDownloadMonitor::NotifySdkStarted() {
    std::lock_guard lock(mutex_);
    cancelledUntilSdkStart_ = false;
    // With downloads still running the cancelled global source stays in place, and
    // DecrementAndCollect renews it when the last of them ends.
    if (inFlight_ <= 0) {
        ResetGlobalCtsIfCancelled();
    }
}

void CanonDownloadMonitor::ResetGlobalCtsIfCancelled() {
    // The camera sources are not touched here. Those cancelled along with the old global source
    // are renewed one by one, when GetDownloadCancellationToken is next asked for them.
    if (globalSource_.IsCancellationRequested() && !cancelledUntilSdkStart_) {
        globalSource_ = CancellationTokenSource();
    }
}

void CanonDownloadMonitor::WaitForAllDownloadsCompletionAsync(std::chrono::nanoseconds timeout,
                                                              const CancellationToken& token) {
    std::optional<Completion<void>> allDone;
    {
        std::lock_guard lock(mutex_);
        // With nothing in flight the call returns at once, without looking at the token or the
        // time-out.
        if (inFlight_ <= 0) {
            ResetGlobalCtsIfCancelled();
            return;
        }
        // The first caller creates the signal and later ones join it. Each waits on its own copy,
        // because DecrementAndCollect empties the member; this relies on copies of a Completion
        // sharing one state.
        if (!allDone_) {
            allDone_.emplace();
        }
        allDone = allDone_;
    }
    // The time-out and the caller's token both surface as the same cancellation exception, so the
    // handler has to tell them apart. The caller's own cancellation is checked first and wins,
    // then a signal that was completed after all, and what remains is a time-out.
    CancellationTokenSource bounded = CancellationTokenSource::CreateBounded(timeout, {token});
    try {
        allDone->Wait(bounded.Token());
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        if (token.IsCancellationRequested()) {
            throw;
        }
        if (allDone->IsCompleted()) {
            return;  // the last download ended just as the time-out ran out
        }
        throw Lumiq::Coord::TimeoutException();
    }
}

DownloadWaitHandle CanonDownloadMonitor::PrepareWaitForDownload(
    const CameraListItem& camera, std::optional<std::string> expectedCameraFileName) {
    auto waiter = std::make_shared<DownloadWaiter>(std::move(expectedCameraFileName));
    std::string cameraId = CameraListItemExtensions::GetId(camera);
    {
        std::lock_guard lock(mutex_);
        // The waiter is listed before the handle is returned, so a caller that prepares the wait
        // first and triggers the shot afterwards cannot miss the start.
        waiters_[cameraId].push_back(waiter);
    }
    return DownloadWaitHandle(
        waiter->Started, waiter->Completion,
        [this, cameraId = std::move(cameraId), waiter]() noexcept { Deregister(cameraId, waiter); });
}

void CanonDownloadMonitor::Deregister(const std::string& cameraId, const WaiterPtr& waiter) noexcept {
    std::lock_guard lock(mutex_);
    if (auto list = waiters_.find(cameraId); list != waiters_.end()) {
        // Does nothing if the download has already ended, since TakeCompletionMatching has then
        // removed the waiter. An emptied list stays in the map for the camera's next wait.
        std::erase(list->second, waiter);
    }
}

std::vector<CanonDownloadMonitor::WaiterPtr> CanonDownloadMonitor::StampStartMatching(
    const std::string& cameraId, const std::string& cameraFileName, Clock::time_point now) {
    std::vector<WaiterPtr> stamped;
    auto list = waiters_.find(cameraId);
    if (list == waiters_.end()) {
        return stamped;
    }
    // One start can stamp several waiters: two waits without an expected name both attach to the
    // same next file.
    for (const WaiterPtr& waiter : list->second) {
        if (waiter->MatchesStart(cameraFileName)) {
            waiter->StartedAtUtc = now;
            // The name is kept because the end of the download is matched by it; a waiter without
            // an expected name has nothing else to be found by.
            waiter->FilePath = cameraFileName;
            stamped.push_back(waiter);
        }
    }
    return stamped;
}

void CanonDownloadMonitor::NotifyDownloadStarted(const CameraListItem& camera,
                                                 const std::string& cameraFileName) {
    const Clock::time_point now = Clock::now();
    const std::string cameraId = CameraListItemExtensions::GetId(camera);
    std::vector<WaiterPtr> stamped;
    {
        std::lock_guard lock(mutex_);
        // Counted even if nobody waits for this file. A start whose end is never reported would
        // keep the count above zero and hold WaitForAllDownloadsCompletionAsync until its
        // time-out.
        ++inFlight_;
        stamped = StampStartMatching(cameraId, cameraFileName, now);
    }
    logger_.Debug("Download started for camera {CameraId}, file {FilePath}", cameraId, cameraFileName);
    for (const WaiterPtr& waiter : stamped) {
        waiter->Started.TrySetResult();
    }
}

std::vector<CanonDownloadMonitor::WaiterPtr> CanonDownloadMonitor::TakeCompletionMatching(
    const std::string& cameraId, const std::string& cameraFileName) {
    std::vector<WaiterPtr> taken;
    auto list = waiters_.find(cameraId);
    if (list == waiters_.end()) {
        return taken;
    }
    auto& waiters = list->second;
    // Walks from the back so that erasing does not skip an element. With A, B, C and a match on B,
    // erase returns the position of C and the next step back lands on A. The taken waiters
    // therefore come out newest first.
    for (auto it = waiters.end(); it != waiters.begin();) {
        --it;
        // A waiter added while this file was already transferring has no start stamp, so it stays
        // listed for a later download.
        if ((*it)->StartedAtUtc && Lumiq::Text::EqualsIgnoreCaseAscii((*it)->FilePath, cameraFileName)) {
            taken.push_back(*it);
            it = waiters.erase(it);
        }
    }
    return taken;
}

std::optional<Completion<void>> CanonDownloadMonitor::DecrementAndCollect() {
    // An end without a counted start leaves the count at 0 instead of making it negative.
    if (inFlight_ > 0) {
        --inFlight_;
    }
    // With two downloads in flight, the first end leaves 1 and returns nothing; the second reaches
    // 0 and hands out the signal, if anyone has asked for one.
    if (inFlight_ != 0) {
        return std::nullopt;
    }
    ResetGlobalCtsIfCancelled();
    // Emptying the member makes the next wait create a new signal. A completed one left here would
    // let that wait return while downloads are still running.
    return std::exchange(allDone_, std::nullopt);
}

void CanonDownloadMonitor::ResolveCompletion(const std::vector<WaiterPtr>& waiters,
                                             const DownloadCompletionResult& result) {
    for (const WaiterPtr& waiter : waiters) {
        // Each waiter gets its own copy, since the start time is filled in per waiter; the shared
        // result arrives with that field unset.
        DownloadCompletionResult own = result;
        own.StartedAtUtc = waiter->StartedAtUtc.value_or(result.CompletedAtUtc);
        waiter->Completion.TrySetResult(std::move(own));
    }
}

void CanonDownloadMonitor::NotifyDownloadEnded(const CameraListItem& camera,
                                               const std::string& cameraFileName, bool success,
                                               bool wasCancelled, std::int64_t bytes,
                                               const std::string& localPath) {
    const Clock::time_point now = Clock::now();
    const std::string cameraId = CameraListItemExtensions::GetId(camera);
    std::vector<WaiterPtr> taken;
    std::optional<Completion<void>> allDone;
    {
        // Taking the waiters and lowering the count happen in one locked step, so no other thread
        // sees the one without the other.
        std::lock_guard lock(mutex_);
        taken = TakeCompletionMatching(cameraId, cameraFileName);
        allDone = DecrementAndCollect();
    }
    if (success) {
        logger_.Debug("Download completed for camera {CameraId}, file {FilePath}", cameraId, cameraFileName);
    } else {
        logger_.Debug("Download {Status} for camera {CameraId}, file {FilePath}",
                      std::string(wasCancelled ? "cancelled" : "failed"), cameraId, cameraFileName);
    }
    // The waiters' start times were stamped under the lock and never change once set.
    ResolveCompletion(taken, DownloadCompletionResult{{},
                                                      now,
                                                      bytes,
                                                      cameraFileName,
                                                      success,
                                                      success ? false : wasCancelled,
                                                      success ? localPath : std::string()});
    // Completed after the waiters' results, so those are already set when this signal wakes a
    // blocked caller.
    if (allDone) {
        allDone->TrySetResult();
    }
}

void CanonDownloadMonitor::NotifyDownloadCompleted(const CameraListItem& camera,
                                                   const std::string& cameraFileName, std::int64_t bytes,
                                                   const std::string& localPath) {
    NotifyDownloadEnded(camera, cameraFileName, true, false, bytes, localPath);
}

void CanonDownloadMonitor::NotifyDownloadFailed(const CameraListItem& camera,
                                                const std::string& cameraFileName, bool wasCancelled,
                                                std::int64_t bytes) {
    NotifyDownloadEnded(camera, cameraFileName, false, wasCancelled, bytes, std::string());
}

void CanonDownloadMonitor::SchedulePostDownloadCleanup(const CameraListItem& camera, CleanupAction action) {
    const std::string cameraId = CameraListItemExtensions::GetId(camera);
    {
        std::lock_guard lock(cleanupMutex_);
        // There is one slot per camera: scheduling again before the clean-up has run replaces the
        // earlier action.
        cleanups_[cameraId] = std::move(action);
    }
    logger_.Debug("Post-download cleanup scheduled for camera {CameraId}", cameraId);
}

void CanonDownloadMonitor::ExecutePostDownloadCleanupAsync(const CameraListItem& camera,
                                                           const CancellationToken& token) {
    const std::string cameraId = CameraListItemExtensions::GetId(camera);
    CleanupAction action;
    {
        std::lock_guard lock(cleanupMutex_);
        auto found = cleanups_.find(cameraId);
        if (found == cleanups_.end()) {
            return;
        }
        // The action is taken out before it runs, so two callers cannot both run it. It also runs
        // without the lock, which leaves it free to schedule another clean-up.
        action = std::move(found->second);
        cleanups_.erase(found);
    }
    logger_.Information("Executing post-download cleanup for camera {CameraId}", cameraId);
    // Whatever the action throws, a cancellation included, is logged and goes no further. The
    // action is already out of the map, so a failed clean-up is not tried again.
    try {
        action(token);
        logger_.Information("Post-download cleanup completed for camera {CameraId}", cameraId);
    } catch (...) {
        logger_.Error(std::current_exception(), "Post-download cleanup failed for camera {CameraId}",
                      cameraId);
    }
}

std::int32_t CanonDownloadMonitor::InFlightCount() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

}  // namespace Lumiqhost::Canon::Events::Download
