#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/LoggerFactory.hpp"
#include "camera/testing/CameraSimHarness.hpp"
#include "diagnostics/engine/DependencyInjection/DiagnosticsServices.hpp"
#include "diagnostics/engine/DependencyInjection/HostApplicationBuilderExtensions.hpp"
#include "diagnostics/engine/tests/DiagnosticsApiCapture.hpp"
#include "diagnostics/engine/tests/FakeBuildVersions.hpp"

namespace Lumiqhost::Diagnostics {

// The diagnostics engine as the registration makes it, over the camera layer of a CameraSimHarness with
// a loaded scenario and the SDK not started (the start-up starts it): the host's and camera layer's
// members the harness has, made-up build versions, then AddDiagnosticsServices. API lines and log lines
// land in the harness's one capturing log. Stop (also the destructor) gives everything back through the
// store and checks that the simulator holds nothing and saw no contract violation. Test thread only.
class DiagnosticsSimRig {
  public:
    explicit DiagnosticsSimRig(const std::string& scenario) {
        harness.LoadScenario(scenario);
        services = std::make_shared<DependencyInjection::DiagnosticsServices>();
        services->Lifetime = harness.lifetime;
        services->Loggers = std::make_shared<Lumiq::Log::LoggerFactory>(harness.log.Factory().Pipeline());
        services->ConsoleReader = std::make_shared<Utils::CancellableConsoleReader>();
        services->GitVersion = MadeUpGitVersion();
        services->VersionResolver = std::make_shared<Canon::FakeEdsdkVersionResolver>(kFakeEdsdkVersion);
        services->OperationQueue = harness.queue;
        services->RunState = harness.runState;
        auto& camera = services->Camera;
        camera.DownloadMonitor = harness.downloadMonitor;
        camera.SdkLifecycleOperation = harness.lifecycle;
        camera.EventWaiterNotifier = harness.eventWaiter;
        camera.SessionOperation = harness.session;
        camera.CameraModel = harness.services;
        camera.StateStore = harness.store;
        camera.RescanOperation = harness.rescan;
        camera.PendingEvents = harness.pendingEvents;
        camera.EventHandlers = harness.eventHandlers;
    }
    ~DiagnosticsSimRig() { Stop(); }

    // The engine's services with the registered handlers (AddDiagnosticsServices).
    void Compose() {
        DependencyInjection::HostApplicationBuilderExtensions::AddDiagnosticsServices(*services);
    }

    void Stop() {
        if (!stopped_) {
            stopped_ = true;
            if (harness.runState->IsSdkRunning()) {
                harness.ExpectEverythingGivenBackAndStop();
            }
        }
    }

    // The JSON texts of the API lines so far.
    std::vector<std::string> ApiJsons() {
        return DiagnosticsApiCapture::ApiJsonsOf(harness.log.Sink().Events());
    }
    // The rendered messages of one category (every level), with "API:" + the JSON for the API lines, in
    // the order they were written.
    std::vector<std::string> Lines(std::string_view category) {
        std::vector<std::string> lines;
        for (const auto& event : harness.log.Sink().Events()) {
            if (DiagnosticsApiCapture::IsApiEvent(event)) {
                lines.push_back("API:" + event.RenderMessage());
            } else if (event.SourceContext() == category) {
                lines.push_back(std::string(Lumiq::Log::ToShortName(event.Level())) + " " +
                                event.RenderMessage({.literalStrings = true}));
            }
        }
        return lines;
    }

    Lumiqhost::Canon::Testing::CameraSimHarness harness;
    std::shared_ptr<DependencyInjection::DiagnosticsServices> services;

  private:
    bool stopped_ = false;
};

}  // namespace Lumiqhost::Diagnostics
