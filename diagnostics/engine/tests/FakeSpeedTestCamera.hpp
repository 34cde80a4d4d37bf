/*
 * Stands in for the camera side of the speed test: session settings, release of SDK references and
 * the wait for a download. Tests set the public fields to choose results or failures and later
 * read what was recorded. The session and lifecycle fakes check the token before anything else, so
 * a cancelled call changes nothing and leaves no record. Each fake has its own mutex, which a test
 * must also hold when it touches guarded fields while another thread may be calling.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/coord/Completion.hpp"
#include "camera/Canon/Events/Download/ICanonDownloadMonitor.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"

// Camera operations and a download monitor for the speed test, each as the operation queue behaves: a
// call with a cancelled token is not run and ends with OperationCanceledException. Every call is
// recorded; any thread.
namespace Lumiqhost::Diagnostics {

// Remembers one save target that a successful set changes and a get returns, so a test can see
// whether the original setting was restored.
class FakeSpeedTestSession final : public Canon::Operations::ICanonSessionOperation {
  public:
    using EdsSaveTo = EDSDKLib::EdsSaveTo;

    Canon::CanonOperationResult<EdsSaveTo> GetSaveToAsync(
        const std::shared_ptr<Canon::State::CameraListItem>&,
        const Lumiq::Coord::CancellationToken& token) override {
        token.ThrowIfCancellationRequested();
        std::lock_guard lock(mutex);
        // Any non-zero value makes every read fail with that error code. The failed result carries
        // Camera as its value whatever is stored, so the value means something only on success.
        if (getSaveToError != 0) {
            return Canon::CanonOperationResult<EdsSaveTo>(false, "EdsGetPropertyData failed", getSaveToError,
                                                          EdsSaveTo::Camera);
        }
        return Canon::CanonOperationResult<EdsSaveTo>(true, "EdsGetPropertyData OK", 0, saveTo);
    }
    Canon::CanonOperationResult<> SetSaveToAsync(const std::shared_ptr<Canon::State::CameraListItem>&,
                                                 EdsSaveTo value,
                                                 const Lumiq::Coord::CancellationToken& token) override {
        token.ThrowIfCancellationRequested();
        std::lock_guard lock(mutex);
        // Recorded before the outcome is decided, so attempts that throw or are refused appear in
        // the list as well.
        setCalls.push_back(value);
        // An empty optional equals no value, so nothing throws by default. This test comes first:
        // a value that is also in the refused set throws instead of returning a failed result.
        if (throwsOn == value) {
            throw std::runtime_error("EdsSetPropertyData lost the camera");
        }
        if (refused.contains(value)) {
            return Canon::CanonOperationResult<>::CreateFailed("EdsSetPropertyData refused", 0x60);
        }
        // Reached only on success; a refused or throwing call leaves the earlier target in place,
        // as a later read will show.
        saveTo = value;
        return Canon::CanonOperationResult<>(true, "EdsSetPropertyData OK", 0);
    }
    Canon::CanonOperationResult<> SetUnlimitedHostCapacityAsync(
        const std::shared_ptr<Canon::State::CameraListItem>&,
        const Lumiq::Coord::CancellationToken& token) override {
        // Needs no lock because the call neither reads nor changes any field. It always succeeds
        // unless the token is cancelled.
        token.ThrowIfCancellationRequested();
        return Canon::CanonOperationResult<>(true, "EdsSetCapacity OK", 0);
    }
    // This and the following session methods throw, so a speed test that began to open, close or
    // keep alive the camera would fail loudly instead of passing unnoticed.
    Canon::CanonOperationResult<> OpenCameraAsync(const std::shared_ptr<Canon::ICanonEventHandlers>&,
                                                  const std::shared_ptr<Canon::State::CameraListItem>&,
                                                  const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the speed test");
    }
    Canon::CanonOperationResult<> CloseCameraAsync(const std::shared_ptr<Canon::State::CameraListItem>&,
                                                   const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the speed test");
    }
    void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<Canon::State::CameraListItem>&,
                                            const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the speed test");
    }
    Canon::CanonOperationResult<> ExtendCameraShutDownTimerAsync(
        const std::shared_ptr<Canon::State::CameraListItem>&,
        const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the speed test");
    }

    std::mutex mutex;
    EdsSaveTo saveTo = EdsSaveTo::Host;  // guarded by mutex
    std::uint32_t getSaveToError = 0;    // guarded by mutex
    std::set<EdsSaveTo> refused;         // guarded by mutex
    std::optional<EdsSaveTo> throwsOn;   // guarded by mutex; setting this value throws
    std::vector<EdsSaveTo> setCalls;     // guarded by mutex
};

// Records which SDK references were released, letting a test check that each one was given back,
// under which name and with which flag.
class FakeSpeedTestLifecycle final : public Canon::Operations::ICanonSdkLifecycleOperation {
  public:
    // One release call. The name is held as a string of its own because the argument is a view
    // that need not outlive the call.
    struct Release {
        EDSDKLib::EdsRef Reference;
        std::string ResourceName;
        bool ZeroRequired;
    };

    Canon::CanonOperationResult<std::uint32_t> ReleaseResourceAsync(
        EDSDKLib::EdsRef reference, std::string_view resourceName,
        const Lumiq::Coord::CancellationToken& token, bool zeroRequired) override {
        token.ThrowIfCancellationRequested();
        std::lock_guard lock(mutex);
        // The entry is made before the possible throw, so a test can tell a release that failed
        // from one that was never tried.
        releases.push_back({reference, std::string(resourceName), zeroRequired});
        if (releaseThrows) {
            throw std::runtime_error("EdsRelease lost the camera");
        }
        return Canon::CanonOperationResult<std::uint32_t>(true, "EdsRelease OK", 0, 0U);
    }
    // The speed test has to work on an SDK that is already running, so starting or ending it here
    // is an error, as is discarding an event reference.
    Canon::CanonOperationResult<> EdsInitializeSdkAsync(const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the speed test");
    }
    Canon::CanonOperationResult<> EdsTerminateSdkAsync(const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the speed test");
    }
    Canon::CanonOperationResult<std::uint32_t> DiscardObjectEventRefAsync(
        EDSDKLib::EdsRef, std::uint32_t, const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the speed test");
    }

    std::mutex mutex;
    std::vector<Release> releases;  // guarded by mutex
    bool releaseThrows = false;     // guarded by mutex; each release throws after being recorded
};

// One waiter at a time, completed by the test through `started` and `completion`.
class FakeSpeedTestDownloadMonitor final : public Canon::Events::Download::ICanonDownloadMonitor {
  public:
    Canon::Events::Download::DownloadWaitHandle PrepareWaitForDownload(
        const Canon::State::CameraListItem&, std::optional<std::string> expectedCameraFileName) override {
        std::lock_guard lock(mutex);
        ++prepared;
        // Keeps only the name from the latest call, while the counter covers all of them. No name
        // is stored when the caller expects no particular file.
        expectedName = std::move(expectedCameraFileName);
        // The callback locks the mutex itself, and std::mutex is not recursive, so it must not run
        // while its caller holds that mutex. It also captures this, so the monitor has to outlive
        // every handle that may still call it.
        return Canon::Events::Download::DownloadWaitHandle(started, completion, [this] {
            std::lock_guard lock(mutex);
            ++disposed;
        });
    }
    // The monitor's own token never cancels, which leaves the caller's token and the two
    // completions as the ways to end a wait.
    Lumiq::Coord::CancellationToken GetDownloadCancellationToken(
        const Canon::State::CameraListItem&) override {
        return Lumiq::Coord::CancellationToken::None();
    }
    // The remaining methods do nothing, in contrast to the throwing ones above: calls to them are
    // accepted but have no effect and are not recorded.
    void RequestCancellationAll() override {}
    void RequestCancellationUntilSdkStart() override {}
    void NotifySdkStarted() override {}
    void WaitForAllDownloadsCompletionAsync(std::chrono::nanoseconds,
                                            const Lumiq::Coord::CancellationToken&) override {}
    void NotifyDownloadStarted(const Canon::State::CameraListItem&, const std::string&) override {}
    void NotifyDownloadCompleted(const Canon::State::CameraListItem&, const std::string&, std::int64_t,
                                 const std::string&) override {}
    void NotifyDownloadFailed(const Canon::State::CameraListItem&, const std::string&, bool,
                              std::int64_t) override {}
    // The action is dropped, not kept for later, so a test cannot rely on any cleanup passed here
    // being run.
    void SchedulePostDownloadCleanup(const Canon::State::CameraListItem&, CleanupAction) override {}
    void ExecutePostDownloadCleanupAsync(const Canon::State::CameraListItem&,
                                         const Lumiq::Coord::CancellationToken&) override {}

    // Every prepared handle is built from these same two members; there is no separate outcome for
    // each wait. A test that needs a fresh outcome needs a fresh monitor.
    Lumiq::Coord::Completion<void> started;
    Lumiq::Coord::Completion<Canon::Events::Download::DownloadCompletionResult> completion;
    std::mutex mutex;
    int prepared = 0;                         // guarded by mutex
    // Equal counts of prepared and disposed waits show that every handle was given up again, also
    // on the paths that fail.
    int disposed = 0;                         // guarded by mutex
    std::optional<std::string> expectedName;  // guarded by mutex
};

}  // namespace Lumiqhost::Diagnostics
