/*
 * Brings the diagnostics engine from a built set of services to the point where requests can be
 * served. Each step leaves its result in the state store or the camera state, and the later steps
 * read it from there: the rescan fills the list, the auto-open takes camera 0 from it, and the
 * ready event reports the active camera. The order of the calls in InitializeAsync is therefore
 * fixed.
 */
#include "diagnostics/engine/Dispatcher/DiagnosticsInitializer.hpp"

#include <algorithm>
#include <stdexcept>

#include <unistd.h>

#include "base/coord/OperationCanceledException.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "diagnostics/contract/json/DiagnosticsJsonContext.hpp"
#include "diagnostics/contract/results/ReadyEventData.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/Features/Meta/GetBuildInfoDiagnosticsHandler.hpp"

namespace Lumiqhost::Diagnostics::Dispatcher {

// Copies the shared pointers and does not keep `services`, so a member replaced there later is not
// seen here. The logger is the one optional part: without a logger factory a default Logger is
// used.
DiagnosticsInitializer::DiagnosticsInitializer(
    const DependencyInjection::DiagnosticsServices& services,
    const std::vector<std::shared_ptr<IDiagnosticsHandler>>& handlers)
    : writer_(services.ResponseWriter),
      cameraState_(services.CameraState),
      stateStore_(services.Camera.StateStore),
      lifecycle_(services.Camera.SdkLifecycleOperation),
      rescan_(services.Camera.RescanOperation),
      session_(services.Camera.SessionOperation),
      eventHandlers_(services.Camera.EventHandlers),
      gitVersion_(services.GitVersion),
      versionResolver_(services.VersionResolver),
      logger_(services.Loggers ? services.Loggers->CreateLogger(kSourceContext) : Lumiq::Log::Logger()) {
    if (!writer_ || !cameraState_ || !stateStore_ || !lifecycle_ || !rescan_ || !session_ ||
        !eventHandlers_ || !gitVersion_ || !versionResolver_) {
        throw std::invalid_argument(
            "DiagnosticsInitializer needs the writer, the camera state, the camera "
            "layer's store, lifecycle, rescan, session and event handlers, and the versions.");
    }
    // The entries are not checked for null here. AddDiagnosticsServices makes the dispatcher from
    // the same list first, and that constructor rejects a null handler.
    for (const auto& handler : handlers) {
        methodNames_.emplace_back(handler->MethodName());
    }
    // Sorted once, so the ready event does not depend on registration order: download_file,
    // registered eleventh, comes first.
    std::sort(methodNames_.begin(), methodNames_.end());
}

void DiagnosticsInitializer::EmitStartLine() {
    // exchange sets the flag and returns its old value in one step: the first call sees false and
    // logs, a later one sees true and does nothing. The flag is atomic because the two calls can
    // come from different threads.
    if (!startLineWritten_.exchange(true)) {
        logger_.Information("Initializing application in diagnostics mode...");
    }
}

bool DiagnosticsInitializer::InitializeAsync(const Lumiq::Coord::CancellationToken& token) {
    EmitStartLine();
    EmitEarlyStartupLinesAsync(token);
    if (!InitializeSdkAndEnumerateCamerasAsync(token)) {
        return false;
    }
    EmitCameraCountLine();
    // Has to come after the enumeration, whose list it reads, and before the ready event, which
    // tells the client whether a camera is connected.
    AutoOpenFirstCameraAsync(token);
    EmitReadyEventAsync();
    return true;
}

void DiagnosticsInitializer::EmitEarlyStartupLinesAsync(const Lumiq::Coord::CancellationToken& token) {
    const auto buildInfo =
        Features::Meta::GetBuildInfoDiagnosticsHandler::BuildInfo(*gitVersion_, *versionResolver_, token);
    logger_.Information("Build info: {BuildInfo:l}",
                        Contracts::Json::DiagnosticsJsonContext::Default().Serialize(buildInfo));
    logger_.Debug("Diagnostics run. Pid={ProcessId}, mode=api", static_cast<std::int32_t>(::getpid()));
}

bool DiagnosticsInitializer::InitializeSdkAndEnumerateCamerasAsync(
    const Lumiq::Coord::CancellationToken& token) {
    const auto started = lifecycle_->EdsInitializeSdkAsync(token);
    if (started.IsFailure()) {
        logger_.Error("EDSDK initialization failed: {Message}", started.Message());
        return false;
    }
    // Set only after a successful start, and before the rescan, so the flag stays true even when
    // the enumeration fails.
    stateStore_->SetSdkInitialized(true);
    try {
        auto rescanned = rescan_->RescanAsync(token);
        // A rescan that returns a failure is not logged here and leaves the store's list as it
        // was; the start-up goes on to the count line.
        if (rescanned.IsSuccess()) {
            stateStore_->SetCameraList(rescanned.ResultData());
        }
    } catch (const Lumiq::Coord::OperationCanceledException&) {
        // This clause must stand before the general one, which would log the cancellation as a
        // failed enumeration and let the start-up continue.
        throw;
    } catch (...) {
        logger_.Error(std::current_exception(), "Camera enumeration failed");
    }
    return true;
}

void DiagnosticsInitializer::EmitCameraCountLine() {
    logger_.Information("Found {CameraCount} camera(s)", cameraState_->GetCameraCount());
}

void DiagnosticsInitializer::AutoOpenFirstCameraAsync(const Lumiq::Coord::CancellationToken& token) {
    const auto list = stateStore_->GetCameraList();
    // Guards the access to index 0 below. Having no camera is a normal start: nothing is opened
    // and the ready event still follows.
    if (!list || list->Count() == 0) {
        return;
    }
    const auto camera = (*list)[0];
    logger_.Information("Auto-opening camera session at index 0: {Model}", camera->CameraDescription());
    try {
        const auto opened = session_->OpenCameraAsync(eventHandlers_, camera, token);
        if (opened.IsFailure()) {
            logger_.Warning("Failed to auto-open camera at index 0: {Message}", opened.Message());
            return;
        }
        // Set only once the session is open, so a failed open does not make camera 0 the active
        // one.
        cameraState_->SetActiveCameraIndex(0);
        logger_.Information("Auto-opened camera session at index 0");
    } catch (...) {
        // A camera that cannot be opened (a stop during the open included) leaves the API usable:
        // select_camera can try again.
        logger_.Warning(std::current_exception(), "Exception during auto-open of camera at index 0");
    }
}

void DiagnosticsInitializer::EmitReadyEventAsync() {
    // Taken from the active camera, not from the count: finding two cameras does not by itself
    // make this true. The same value fills both RuntimeSupportInfo arguments below.
    const bool cameraConnected = cameraState_->GetActiveCamera() != nullptr;
    writer_->WriteEventAsync(
        "ready",
        std::make_shared<Contracts::Results::ReadyEventData>(
            std::string(gitVersion_->Version()), cameraConnected,
            Contracts::Results::Common::RuntimeSupportInfo(cameraConnected, cameraConnected), methodNames_));
    logger_.Information("Emitted ready event (cameraConnected={CameraConnected})", cameraConnected);
}

}  // namespace Lumiqhost::Diagnostics::Dispatcher
