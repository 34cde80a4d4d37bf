/*
 * Builds the diagnostics handlers over a simulated camera stack and gives tests short ways to run
 * a method, steer the simulator and read back calls, logs and card files. The constructor only
 * wires objects together; Start loads the scenario and starts the SDK and then the event worker,
 * and Stop undoes this in reverse. Handlers and worker share the harness's store and one state
 * signal tracker, which is how a simulated event shows up in a later answer.
 */
#include "diagnostics/engine/tests/sim/CameraMethodsSimRig.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "camera/Canon/Events/CanonEventProcessor.hpp"
#include "camera/Canon/Events/CanonNotificationPublisher.hpp"
#include "camera/Canon/Events/Download/CanonDownloadQueue.hpp"
#include "camera/SocketServer/NullSocketNotificationSink.hpp"
#include "diagnostics/engine/DependencyInjection/GeneratedDiagnosticsHandlers.hpp"
#include "diagnostics/engine/Features/Meta/CommandDescriptorProviderHandle.hpp"
#include "diagnostics/engine/Services/VolumeNameResolver.hpp"
#include "diagnostics/engine/tests/FakeBuildVersions.hpp"
#include "testing/SimulatorControl.hpp"

namespace Lumiqhost::Diagnostics {

namespace {

// Finds a function in the simulator library the process has already loaded. RTLD_NOLOAD makes
// dlopen return null instead of loading it, so a call made too early throws.
template <class Function>
Function SimulatorExport(const char* name) {
    void* handle =
        ::dlopen(Lumiq::Testing::SimulatorControl::BundledSdkPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        throw std::runtime_error("the simulator is not loaded");
    }
    return reinterpret_cast<Function>(::dlsym(handle, name));
}

}  // namespace

// Needs no running SDK, so a test can inspect the handlers without calling Start. The call log's
// path is taken from logFolder_, which therefore has to be initialised first.
CameraMethodsSimRig::CameraMethodsSimRig() : callLog_(logFolder_.Path() / "calls.jsonl") {
    const auto& loggers = harness.log.Factory();
    const Canon::Testing::SimCameraOperations operations(harness);
    volumes = operations.volume;
    directory = operations.directory;
    download = operations.download;
    properties = operations.internalProperty;

    services = std::make_shared<DependencyInjection::DiagnosticsServices>();
    services->Lifetime = harness.lifetime;
    services->Loggers = std::make_shared<Lumiq::Log::LoggerFactory>(loggers);
    services->GitVersion = MadeUpGitVersion();
    services->VersionResolver = std::make_shared<Canon::FakeEdsdkVersionResolver>(kFakeEdsdkVersion);
    services->Clock = &stopwatch;
    services->OperationQueue = harness.queue;
    services->RunState = harness.runState;
    auto& camera = services->Camera;
    camera.DownloadMonitor = harness.downloadMonitor;
    camera.SdkLifecycleOperation = harness.lifecycle;
    camera.InternalPropertyOperation = properties;
    camera.SessionOperation = harness.session;
    camera.CameraModel = harness.services;
    camera.StateStore = harness.store;
    camera.DirectoryOperation = directory;
    camera.DownloadOperation = download;
    camera.RescanOperation = harness.rescan;
    camera.VolumeOperation = volumes;
    camera.PendingEvents = harness.pendingEvents;
    camera.EventHandlers = harness.eventHandlers;
    // The engine's services, as the registration makes them.
    services->CameraState = std::make_shared<Services::DiagnosticsCameraState>(harness.store);
    services->CameraFileLookup =
        std::make_shared<Services::CameraFileLookup>(harness.queue, harness.lifecycle, directory, loggers);
    services->TempDirectoryCleanup = std::make_shared<Services::TempDirectoryCleanup>(loggers);
    services->StateSignalTracker = std::make_shared<Services::DiagnosticsStateSignalTracker>(loggers);
    // Starts without handlers: they are built from the services, which must already hold this
    // handle, so the finished list is put in afterwards.
    services->CommandDescriptors = std::make_shared<Features::Meta::CommandDescriptorProviderHandle>();
    handlers = DependencyInjection::AddGeneratedDiagnosticsHandlers(*services);
    services->CommandDescriptors->SetHandlers(handlers);

    Canon::Events::CanonEventProcessor::Dependencies d;
    d.PendingEvents = harness.pendingEvents;
    d.DirectoryOperation = directory;
    d.LifecycleOperation = harness.lifecycle;
    d.SessionOperation = [session = harness.session] { return session; };
    d.DownloadQueue = std::make_shared<Canon::Events::Download::CanonDownloadQueue>();
    d.DownloadMonitor = harness.downloadMonitor;
    d.StateStore = harness.store;
    // No client is ever reached, as in the diagnostics mode, which runs no socket server.
    d.Publisher = std::make_shared<Canon::Events::CanonNotificationPublisher>(
        std::make_shared<SocketServer::NullSocketNotificationSink>(), loggers);
    // The same tracker object the handlers get, so state events seen by the worker become the
    // warnings that get_camera_health reports.
    d.Observers = {services->StateSignalTracker};
    d.WaiterNotifier = harness.eventWaiter;
    eventWorker_ = std::make_shared<Canon::Events::CanonEventProcessingWorker>(
        harness.lifetime, std::make_shared<Canon::Events::CanonEventProcessor>(std::move(d), loggers),
        loggers);
}

CameraMethodsSimRig::~CameraMethodsSimRig() {
    Stop();
}

// Sets the environment before the scenario is loaded and the SDK started. The ASSERT macros return
// from this function only, so a failure here does not by itself end the calling test.
void CameraMethodsSimRig::Start(const std::string& scenario, bool openFirst) {
    ::setenv("EDSDK_SIM_LOG", callLog_.Path().c_str(), 1);
    ::setenv("TMPDIR", temporary_.Path().c_str(), 1);
    harness.LoadScenario(scenario);
    // Set before the first check that can leave the function, so a start that fails halfway is
    // still taken down by Stop.
    started_ = true;
    ASSERT_NE(harness.StartWithCameras(), nullptr);
    eventWorker_->StartAsync(Lumiq::Coord::CancellationToken::None());
    // With an empty camera list this must be false, as Camera(0) would index past its end.
    if (openFirst) {
        const auto opened = harness.Open(Camera(0));
        ASSERT_TRUE(opened.IsSuccess()) << opened.Message();
        services->CameraState->SetActiveCameraIndex(0);
    }
}

// A second call, or one on a rig that was never started, does nothing, so the destructor may
// follow an explicit Stop. The event worker stops before the harness takes the SDK down. The
// variables are removed last; they belong to the whole process and would otherwise reach the next
// test.
void CameraMethodsSimRig::Stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    eventWorker_->StopAsync(harness.Bound());
    harness.ExpectEverythingGivenBackAndStop();
    ::unsetenv("TMPDIR");
    ::unsetenv("EDSDK_SIM_LOG");
}

IDiagnosticsHandler& CameraMethodsSimRig::Handler(std::string_view method) const {
    for (const auto& handler : handlers) {
        if (handler->MethodName() == method) {
            return *handler;
        }
    }
    throw std::logic_error("no handler " + std::string(method));
}

// Clears the writer first, so the text belongs to this call alone. When the result is empty the
// error text comes back instead, which lets tests compare success and failure with one string.
std::string CameraMethodsSimRig::Run(std::string_view method, const std::string& parameters) {
    writer.Clear();
    Handler(method).ExecuteAsync(Request(method, parameters), writer, harness.Bound());
    const std::string result = writer.Result();
    return result.empty() ? writer.Error() : result;
}

// Reads the store's current list at each call. The index must be within it; an unplugged camera
// keeps its place, marked as invalidated.
std::shared_ptr<Canon::State::CameraListItem> CameraMethodsSimRig::Camera(std::size_t index) const {
    return (*harness.store->GetCameraList())[index];
}

void CameraMethodsSimRig::Control(const std::string& actionJson) {
    ASSERT_EQ(harness.simulator.Control(actionJson), 0U) << actionJson;
}

// Counts from the start of the log, including the open made by Start, so tests compare a count
// from before with one from after.
std::size_t CameraMethodsSimRig::CallCount(std::string_view fn) const {
    std::size_t count = 0;
    for (const auto& call : callLog_.Calls()) {
        count += call == fn ? 1 : 0;
    }
    return count;
}

// Lists the volumes first because the name is looked up in camera->Volumes(). Then it finds the
// file, reads its full size from offset 0 and releases the item reference, which would otherwise
// still be held when Stop checks what was given back. A missing file fails the test and gives an
// empty string.
std::string CameraMethodsSimRig::CardFileBytes(const std::string& volumeName, const std::string& name) {
    using ReadContent = std::uint32_t (*)(EDSDKLib::EdsRef, std::uint64_t, void*, std::uint64_t);
    static const auto readContent = SimulatorExport<ReadContent>("EdsSimReadContent");
    const auto camera = Camera(0);
    EXPECT_TRUE(volumes->ListVolumesAsync(camera, harness.Bound()).IsSuccess());
    const auto volume = Services::VolumeNameResolver::TryGetVolumeByName(camera->Volumes(), volumeName);
    const auto found = services->CameraFileLookup->FindFileByNameAsync(camera, volume, name, harness.Bound());
    if (!found) {
        ADD_FAILURE() << "no card file " << name;
        return {};
    }
    std::string bytes(found->Size(), '\0');
    EXPECT_EQ(readContent(found->ItemReference(), 0, bytes.data(), bytes.size()), 0U);
    harness.lifecycle->ReleaseResourceAsync(found->ItemReference(), "test", harness.Bound(), true);
    return bytes;
}

// Source context and level must both match exactly, so asking for warnings leaves out errors.
std::vector<std::string> CameraMethodsSimRig::Messages(std::string_view sourceContext,
                                                       Lumiq::Log::LogLevel level) {
    std::vector<std::string> messages;
    for (const Lumiq::Log::LogEvent& event : harness.log.Sink().Events()) {
        if (event.SourceContext() == sourceContext && event.Level() == level) {
            messages.push_back(event.RenderMessage({.literalStrings = true, .json = true}));
        }
    }
    return messages;
}

}  // namespace Lumiqhost::Diagnostics
