/*
 * Builds the command pipeline over a simulated camera layer and lets tests drive it and inspect
 * the outcome. The constructor hands the simulator rig's own instances to the pipeline, so
 * commands and test checks meet in the same state store. A test calls Start, then StartRescanOpen,
 * and sends further requests through Run. Results are read back from the store, the simulator's
 * call log, the logger or the download folders.
 */
#include "server/tests/sim/HandlerSimRig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/SimCameraOperations.hpp"
#include "protocol/common/Camera.hpp"
#include "protocol/request/OpenCmdRequest.hpp"
#include "protocol/request/RescanCmdRequest.hpp"
#include "protocol/request/StartCmdRequest.hpp"
#include "testing/SimCallLogFile.hpp"
#include "testing/WaitUntil.hpp"

namespace Lumiqhost::Command {

namespace {

using LumiqServerApi::Abstraction::Enum::CmdResultType;
namespace fs = std::filesystem;

// Runs while work_ is being initialised, so the folder is there before the process switches into
// it.
fs::path MakeWorkFolder(const fs::path& root) {
    fs::create_directories(root / "work");
    fs::create_directories(root / "elsewhere");
    return root / "work";
}

// The camera layer's instances the handlers use, over the rig's harness and download road.
Canon::CameraLayerInterfaces CameraLayer(Canon::Testing::DownloadSimRig& sim) {
    auto& harness = sim.harness;
    // Lives only for this call: being const, its members are copied into the returned struct, not
    // moved.
    const Canon::Testing::SimCameraOperations operations(harness);
    Canon::CameraLayerInterfaces camera;
    camera.DownloadMonitor = sim.monitor;
    camera.SdkLifecycleOperation = harness.lifecycle;
    camera.EventWaiterNotifier = harness.eventWaiter;
    camera.InternalPropertyOperation = operations.internalProperty;
    camera.SessionOperation = harness.session;
    camera.CameraModel = harness.services;
    camera.StateStore = harness.store;
    camera.DownloadOperation = sim.downloadOperation;
    camera.PropertyOperation = operations.property;
    camera.LiveViewActivityReporter = operations.liveViewActivity;
    camera.LiveViewOperation = operations.liveView;
    camera.InputOperation = operations.input;
    camera.MovieOperation = operations.movie;
    camera.PowerZoomOperation = operations.powerZoom;
    camera.RescanOperation = harness.rescan;
    camera.ShutterOperation = operations.shutter;
    camera.VolumeOperation = operations.volume;
    camera.PendingEvents = harness.pendingEvents;
    camera.EventHandlers = harness.eventHandlers;
    camera.DownloadQueue = sim.downloads;
    return camera;
}

}  // namespace

// Members are built in declaration order, not in the order written here: the folders, the working
// directory, then sim by its default constructor, then pipeline. CameraLayer(sim) depends on that,
// so pipeline must stay declared after sim.
HandlerSimRig::HandlerSimRig()
    : work_(MakeWorkFolder(root_.Path())),
      workingDirectory_(work_),
      pipeline(
          Infrastructure::Command::DependencyInjection::CommandInfrastructureExtensions::
              AddCommandInfrastructure(CommandHandlerServices{
                  sim.harness.lifetime,
                  std::make_shared<const Lumiq::Log::LoggerFactory>(sim.harness.log.Factory().Pipeline()),
                  sim.harness.store,
                  {},
                  CameraLayer(sim),
                  {},
                  sim.harness.runState})) {}

// The body runs while all members still exist, so the pipeline and the work folder outlast the
// shutdown. The workers stop first; a test that never started the SDK skips the closing check.
HandlerSimRig::~HandlerSimRig() {
    sim.Stop();
    if (sim.harness.runState->IsSdkRunning()) {
        sim.harness.ExpectEverythingGivenBackAndStop();
    }
}

// The faults text is pasted in unquoted, so it must itself be a JSON array. The manual-clock
// fixture inserts its clock setting right after the opening version entry and asserts that exact
// prefix, so changing the first characters here breaks it.
std::string HandlerSimRig::Scenario(const std::string& faults) {
    return R"({"version": 1, "models": {
        "A": {"description": "SIM Camera A",
              "shutter": {"capture_ms": 20, "busy_after_shot_ms": 0},
              "movie": {"finalize_ms": 50, "select_off_busy_ms": 0},
              "evf": {"warmup_ms": 0, "fps": 0}},
        "B": {"description": "SIM Camera B",
              "shutter": {"non_af_press": false, "capture_ms": 20, "busy_after_shot_ms": 0},
              "outputs": {"raw": {"ext": ".CR3", "bytes": 1048576}},
              "properties": {"0x100": {"value": "0x00640013"}}}},
      "cameras": [{"model": "A", "port": "sim-usb:001:0", "body_id": "SIM0", "cards": [{"label": "SD1"}]},
                  {"model": "B", "port": "sim-usb:001:1", "body_id": "SIM1", "cards": [{"label": "SD1"}]}],
      "faults": )" +
           faults + "}";
}

void HandlerSimRig::Start(const std::string& scenarioJson) {
    sim.StartWorkers(scenarioJson);
}

std::shared_ptr<const HandlerSimRig::Response> HandlerSimRig::Run(
    const LumiqServerApi::Abstraction::IMessage& request) {
    // Writes no member of the rig, which is what lets several caller threads share it.
    return pipeline.Executor->ExecuteAsync(request, sim.harness.Bound());
}

// A failed ASSERT returns from this helper only; the calling test carries on unless it checks for
// the failure itself.
void HandlerSimRig::StartRescanOpen(std::size_t opened) {
    using namespace LumiqServerApi::Request;
    const auto started = Run(StartCmdRequest({"rig", 1, std::nullopt}));
    ASSERT_EQ(started->CmdResult(), CmdResultType::Ok) << started->Message().value_or("");
    const auto rescanned = Run(RescanCmdRequest({"rig", 2, std::nullopt}));
    ASSERT_EQ(rescanned->CmdResult(), CmdResultType::Ok) << rescanned->Message().value_or("");
    for (std::uint32_t id = 0; id < opened; ++id) {
        // Cam must be evaluated after the rescan, because it stamps the request with the service
        // id of the list held at that moment.
        const auto open = Run(OpenCmdRequest({"rig", 3, std::nullopt, Cam(id)}));
        ASSERT_EQ(open->CmdResult(), CmdResultType::Ok) << open->Message().value_or("");
    }
}

std::shared_ptr<Canon::State::CameraList> HandlerSimRig::List() const {
    return sim.harness.store->GetCameraList();
}

// Throws without a list, so a test that asks too early fails here instead of dereferencing null.
std::shared_ptr<Canon::State::CameraListItem> HandlerSimRig::Camera(std::size_t index) const {
    const auto list = List();
    if (!list) {
        throw std::logic_error("The store holds no camera list.");
    }
    return (*list)[index];
}

// Does not look the camera up, so an id outside the list still yields a camera. The service id is
// a snapshot, or 0 without a list; a later rescan does not update it.
std::shared_ptr<const LumiqServerApi::Abstraction::ICamera> HandlerSimRig::Cam(std::uint32_t id) const {
    const auto list = List();
    return std::make_shared<LumiqServerApi::Common::Camera>(
        LumiqServerApi::Common::Camera::Fields{id, false, list ? list->ServiceId() : 0});
}

std::vector<std::string> HandlerSimRig::Calls() const {
    return Lumiq::Testing::SimCallLogFile(sim.folder.Path() / "calls.jsonl").Calls();
}

// Counts over the whole log, so a test interested in one step takes the count before it and
// compares, as in capacityCalls + 2.
std::size_t HandlerSimRig::CallCount(std::string_view fn) const {
    const auto calls = Calls();
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), fn));
}

std::size_t HandlerSimRig::Logged(std::string_view message) const {
    return sim.harness.log.CountOf(message);
}

void HandlerSimRig::Control(const std::string& actionJson) {
    sim.Control(actionJson);
}

// The comparison is exact and ordered: {"b.JPG", "b.CR3"} would never match, and one extra file
// keeps the wait going until the bound, then gives false.
bool HandlerSimRig::WaitForFiles(const fs::path& folder, const std::vector<std::string>& names) {
    // A download writes "<name>.part" first and renames it once the file is whole.
    return Lumiq::Testing::WaitUntil([&] { return FilesIn(folder) == names; },
                                     Lumiqhost::Canon::Testing::CameraSimHarness::kBound);
}

std::vector<std::string> HandlerSimRig::FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads turn a missing folder into an empty result instead of an exception,
    // so callers can poll before the first download creates it.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file()) {
            names.push_back(it->path().filename().string());
        }
    }
    // Directory order is unspecified; sorting makes results comparable with ==.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace Lumiqhost::Command
