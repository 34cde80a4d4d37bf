#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/coord/CancellationToken.hpp"
#include "base/log/Logger.hpp"
#include "base/util/Git/IGitVersion.hpp"
#include "camera/Canon/ICanonEventHandlers.hpp"
#include "camera/Canon/Operations/ICanonRescanOperation.hpp"
#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "diagnostics/engine/IDiagnosticsHandler.hpp"
#include "diagnostics/engine/Protocol/IDiagnosticsResponseWriter.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "sdk/Utils/IEdsdkVersionResolver.hpp"

namespace Lumiqhost::Diagnostics::DependencyInjection {
struct DiagnosticsServices;
}  // namespace Lumiqhost::Diagnostics::DependencyInjection

namespace Lumiqhost::Diagnostics::Dispatcher {

// The start-up of both diagnostics front ends, run once by their worker before the first request: the
// build lines, the SDK start (and the store's SDK-initialised flag), the rescan into the store, the
// camera count, the session of camera 0 when there is one (it becomes the active camera), and the
// "ready" event with every registered method name in character-code order (taken at construction).
//
// InitializeAsync gives false when the SDK did not start (logged at Error, no "ready" event): the caller
// stops the host. A failing enumeration and a failing or throwing open of camera 0 are logged and the
// start-up goes on. What passes to the caller: a throwing SDK start, a cancellation during the
// enumeration or the version lookup, and a failure of the writer. Nothing is undone afterwards. The
// worker's thread only, except EmitStartLine, the worker's start-up step, which runs before it on the
// thread that starts the worker.
class DiagnosticsInitializer {
  public:
    static constexpr std::string_view kSourceContext =
        "Lumiqhost.Diagnostics.Dispatcher.DiagnosticsInitializer";

    DiagnosticsInitializer(const DependencyInjection::DiagnosticsServices& services,
                           const std::vector<std::shared_ptr<IDiagnosticsHandler>>& handlers);

    // The first line of the start-up, "Initializing application in diagnostics mode...", written once:
    // InitializeAsync writes it unless this wrote it already.
    void EmitStartLine();
    bool InitializeAsync(const Lumiq::Coord::CancellationToken& token);

    // The registered method names, in character-code order.
    const std::vector<std::string>& MethodNames() const noexcept { return methodNames_; }

  private:
    void EmitEarlyStartupLinesAsync(const Lumiq::Coord::CancellationToken& token);
    bool InitializeSdkAndEnumerateCamerasAsync(const Lumiq::Coord::CancellationToken& token);
    void EmitCameraCountLine();
    void AutoOpenFirstCameraAsync(const Lumiq::Coord::CancellationToken& token);
    void EmitReadyEventAsync();

    const std::shared_ptr<Protocol::IDiagnosticsResponseWriter> writer_;
    const std::shared_ptr<Services::DiagnosticsCameraState> cameraState_;
    const std::shared_ptr<Canon::State::ICanonStateStore> stateStore_;
    const std::shared_ptr<Canon::Operations::ICanonSdkLifecycleOperation> lifecycle_;
    const std::shared_ptr<Canon::Operations::ICanonRescanOperation> rescan_;
    const std::shared_ptr<Canon::Operations::ICanonSessionOperation> session_;
    const std::shared_ptr<Canon::ICanonEventHandlers> eventHandlers_;
    const std::shared_ptr<const Utils::Git::IGitVersion> gitVersion_;
    const std::shared_ptr<Utils::IEdsdkVersionResolver> versionResolver_;
    const Lumiq::Log::Logger logger_;
    std::vector<std::string> methodNames_;
    std::atomic<bool> startLineWritten_{false};
};

}  // namespace Lumiqhost::Diagnostics::Dispatcher
