// Entry points: SDK lifecycle, the event pump, references and enumeration.
#include "simulator/Simulator.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "simulator/SimCallFrame.hpp"
#include "simulator/SimState.hpp"

namespace Lumiq::Sim {
namespace {

// EdsRetain and EdsRelease: the fault step (a rule's result stands for the count), then
// `change` on the live object, giving the new count. A handle that is not live (released,
// never issued, 0) answers kEdsRefCount_Invalid and is a contract violation.
template <typename Change>
std::uint32_t CountReferences(SimCallFrame& call, EdsRef ref, Change change) {
    auto& state = call.State();
    auto* object = state.handles.Find(ref);
    // The step runs before the liveness check is acted on, so a rule can answer even for a dead
    // handle. That is why the camera is optional: with no object there is no camera index to pass.
    if (auto answer =
            call.FaultStep({.camera = object ? std::optional<int>(object->camera) : std::nullopt})) {
        return call.Done(*answer);
    }
    object = state.handles.Find(ref);  // the fault step may have let another thread release it
    if (object == nullptr) {
        state.Violation(fmt::format("{} of handle 0x{:X}, which is not live (released, never issued or 0)",
                                    call.Name(), HandleValue(ref)));
        return call.Done(kEdsRefCount_Invalid);
    }
    // `change` does the real counting and AddCount is added only to the answer. With a new count
    // of 3 and an AddCount of 1 the caller is told 4. Don't read `object` after this line, because
    // a release may have dropped its last reference.
    const std::uint32_t count = change(state, *object);
    return call.Done(count + call.AddCount());
}

}  // namespace

// ---- lifecycle --------------------------------------------------------------

EdsError Simulator::InitializeSDK() {
    SimCallFrame call(*state_, "EdsInitializeSDK", {}, false);
    auto& state = call.State();
    // The environment is read before the `initialized` test, so a repeated call picks up changed
    // settings too. Strict mode needs exactly "1"; an unset variable or a text such as "true"
    // turns it off.
    const char* strict = std::getenv("EDSDK_SIM_STRICT");
    state.strict = strict != nullptr && std::strcmp(strict, "1") == 0;
    if (const char* logPath = std::getenv("EDSDK_SIM_LOG")) {
        // A log that can't be opened costs only a message on stderr; initialization goes on.
        if (!state.log.Open(logPath)) {
            std::fprintf(stderr, "EDSDK simulator: cannot open the call log %s\n", logPath);
        }
    }
    // A path that is already being followed is left alone, so a repeated call doesn't start the
    // same control file over.
    if (const char* control = std::getenv("EDSDK_SIM_CONTROL");
        control != nullptr && state.controlFile.Path() != control) {
        state.controlFile.Follow(control);
    }
    // The world is loaded once and outlives EdsTerminateSDK, which doesn't unload it. A later
    // initialization therefore continues with the same cameras instead of reading the scenario
    // again.
    if (!state.world.IsLoaded()) {
        // An empty variable counts as unset and selects the built-in scenario. A named file that
        // can't be read or parsed fails the call instead of falling back to it.
        if (const char* path = std::getenv("EDSDK_SIM_SCENARIO"); path != nullptr && *path != '\0') {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "EDSDK simulator: cannot read the scenario file %s\n", path);
                return call.Done(EDS_ERR_FILE_OPEN_ERROR);
            }
            std::stringstream text;
            text << in.rdbuf();
            // A parse error must end here as an SDK error code, since callers of this API expect a
            // return value and not an exception. ParseScenario throws before LoadWorld is entered,
            // so the next call tries the file again.
            try {
                state.LoadWorld(ParseScenario(text.str()));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "EDSDK simulator: %s: %s\n", path, e.what());
                return call.Done(EDS_ERR_FILE_FORMAT_UNRECOGNIZED);
            }
        } else {
            state.LoadWorld(BuiltInScenario());
        }
    }
    // A repeated call stops before the fault step and the reset below, so it keeps the main
    // thread, the open sessions and the handles already given out.
    if (state.initialized) {
        return call.Done(EDS_ERR_OK);
    }
    if (auto answer = call.FaultStep({})) {
        return call.Done(*answer);
    }
    // From here on this thread is the reference for the thread checks in TerminateSDK and
    // GetEvent. It is set only after the fault step, so a call refused by a rule leaves the SDK
    // uninitialized.
    state.initialized = true;
    state.mainThread = std::this_thread::get_id();
    state.handles.TakeAll();
    state.events.Clear();
    // Sessions and handlers belong to one SDK run while the world spans several. The flag is reset
    // directly, without CloseCameraSession, because nothing is being closed on behalf of a caller.
    for (auto& cam : state.world.Cameras()) {
        cam.sessionOpen = false;
        cam.handlers = SimEventHandlers{};
    }
    return call.Done(EDS_ERR_OK);
}

// Without a preceding initialization this is a successful no-op. A call from the wrong thread is
// recorded as a violation, but the teardown still runs.
EdsError Simulator::TerminateSDK() {
    SimCallFrame call(*state_, "EdsTerminateSDK");
    auto& state = call.State();
    if (!state.initialized) {
        return call.Done(EDS_ERR_OK);
    }
    if (state.mainThread && *state.mainThread != std::this_thread::get_id()) {
        state.Violation("EdsTerminateSDK called on another thread than EdsInitializeSDK");
    }
    // The rule's answer is kept and returned at the end instead of leaving early as other calls
    // do. An injected error thus changes the result only; sessions, events and objects are torn
    // down all the same.
    const auto fault = call.FaultStep({});
    for (auto& cam : state.world.Cameras()) {
        // This check comes before the session is closed, so that it sees the camera as the caller
        // left it.
        state.CheckShutterReleased(cam, "EdsTerminateSDK");
        if (cam.sessionOpen) {
            state.Violation(
                fmt::format("camera {} still has its session open at EdsTerminateSDK", cam.index));
            state.CloseCameraSession(cam);
        }
        cam.handlers = SimEventHandlers{};
    }
    // Clearing the queue after the loop also covers events that closing a session may have queued.
    state.events.Clear();
    state.ClearObjects();
    state.initialized = false;
    return call.Done(fault.value_or(EDS_ERR_OK));
}

// One turn of the pump: first the simulation is brought up to date, then the due events are handed
// to the handlers. Before initialization it does nothing and reports success.
EdsError Simulator::GetEvent() {
    SimCallFrame call(*state_, "EdsGetEvent");
    auto& state = call.State();
    if (!state.initialized) {
        return call.Done(EDS_ERR_OK);
    }
    if (state.mainThread && *state.mainThread != std::this_thread::get_id()) {
        state.Violation("EdsGetEvent called on another thread than EdsInitializeSDK");
    }
    if (auto answer = call.FaultStep({})) {
        return call.Done(*answer);
    }
    // These four steps come before the deliveries are collected, so an event that they make due
    // now goes out in this same call and not in the next one.
    state.PollControlFile();
    state.RunTimeline();
    state.CheckAutoPowerOff();
    state.ContinueShooting();
    // The batch is a local copy. Events queued while its callbacks run are not added to it and
    // wait for a later call.
    const auto deliveries = state.TakeDueDeliveries();
    if (!deliveries.empty()) {
        std::vector<EdsError> results;
        call.RunCallbacks([&] {
            for (const auto& delivery : deliveries) {
                results.push_back(delivery.invoke());
            }
        });
        // Logging waits until the whole batch has run, with `results[i]` belonging to
        // `deliveries[i]`. A handler's return value reaches only the log; the pump still answers
        // EDS_ERR_OK.
        for (std::size_t i = 0; i < deliveries.size(); ++i) {
            state.log.Callback(state.clock.NowMs(), deliveries[i].kind, deliveries[i].args, results[i]);
        }
        return call.Done(EDS_ERR_OK);
    }
    return EDS_ERR_OK;  // a pump that delivered nothing is not logged: it happens every 10 ms
}

// ---- references -------------------------------------------------------------

std::uint32_t Simulator::Retain(EdsRef ref) {
    SimCallFrame call(*state_, "EdsRetain", {{"ref", HandleValue(ref)}});
    return CountReferences(call, ref, [](SimState&, SimObject& object) { return ++object.refs; });
}

std::uint32_t Simulator::Release(EdsRef ref) {
    SimCallFrame call(*state_, "EdsRelease", {{"ref", HandleValue(ref)}});
    // Unref looks the object up by its numeric handle and returns the new count, so the object
    // found by CountReferences is not needed.
    return CountReferences(call, ref, [ref](SimState& state, SimObject&) {
        return state.Unref(reinterpret_cast<std::uintptr_t>(ref));
    });
}

// ---- enumeration --------------------------------------------------------------

EdsError Simulator::GetCameraList(EdsRef* outList) {
    SimCallFrame call(*state_, "EdsGetCameraList");
    auto& state = call.State();
    if (outList == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outList = nullptr;
    if (auto answer = call.FaultStep({})) {
        return call.Done(*answer);
    }
    SimObject list;
    list.kind = SimObjectKind::CameraList;
    // The list is a snapshot of camera indexes. With cameras 0, 1 and 2 and camera 1 unplugged it
    // holds {0, 2}, so child 1 is camera 2. Later plugging or unplugging doesn't change a list
    // already given out.
    for (const auto& cam : state.world.Cameras()) {
        if (cam.plugged) {
            list.listCameras.push_back(cam.index);
        }
    }
    *outList = reinterpret_cast<EdsRef>(state.handles.Add(std::move(list), nullptr));
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::GetChildCount(EdsRef ref, std::int32_t* outCount) {
    SimCallFrame call(*state_, "EdsGetChildCount", {{"ref", HandleValue(ref)}});
    auto& state = call.State();
    if (outCount == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outCount = 0;
    auto* object = call.Find(ref);
    if (object == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    // `object` is passed by address, which lets the step update the pointer that the code below
    // goes on to use.
    if (auto answer = call.FaultStep({.camera = object->camera}, {{ref, &object}})) {
        return call.Done(*answer);
    }
    // A list belongs to no single camera, so it has to be answered before the camera lookup and
    // its refusal.
    if (object->kind == SimObjectKind::CameraList) {
        *outCount = static_cast<std::int32_t>(object->listCameras.size());
        return call.Done(EDS_ERR_OK);
    }
    auto& cam = state.Camera(object->camera);
    if (auto refusal = SimState::RequireCamera(cam)) {
        return call.Done(refusal);
    }
    switch (object->kind) {
        // This counts card slots, including empty ones; whether a card is present matters one
        // level down, at the volume.
        case SimObjectKind::Camera:
            *outCount = static_cast<std::int32_t>(cam.cards.size());
            return call.Done(EDS_ERR_OK);
        case SimObjectKind::Volume: {
            auto& card = cam.cards[static_cast<std::size_t>(object->card)];
            *outCount = card.config.present
                            ? static_cast<std::int32_t>(card.root->folders.size() + card.root->files.size())
                            : 0;
            return call.Done(EDS_ERR_OK);
        }
        case SimObjectKind::Folder:
            *outCount =
                static_cast<std::int32_t>(object->folder->folders.size() + object->folder->files.size());
            return call.Done(EDS_ERR_OK);
        default:
            return call.Done(EDS_ERR_INVALID_HANDLE);
    }
}

EdsError Simulator::GetChildAtIndex(EdsRef ref, std::int32_t index, EdsRef* outChild) {
    SimCallFrame call(*state_, "EdsGetChildAtIndex",
                      {{"ref", HandleValue(ref)}, {"index", static_cast<std::uint32_t>(index)}});
    auto& state = call.State();
    if (outChild == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outChild = nullptr;
    auto* object = call.Find(ref);
    if (object == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    // The index goes into the fault step as its parameter, before it is range checked, so a rule
    // can also answer for an index that doesn't exist.
    if (auto answer = call.FaultStep({.camera = object->camera, .param = index}, {{ref, &object}})) {
        return call.Done(*answer);
    }
    if (index < 0) {
        return call.Done(EDS_ERR_INVALID_INDEX);
    }
    const auto i = static_cast<std::size_t>(index);
    if (object->kind == SimObjectKind::CameraList) {
        if (i >= object->listCameras.size()) {
            return call.Done(EDS_ERR_INVALID_INDEX);
        }
        *outChild = reinterpret_cast<EdsRef>(state.CameraHandle(object->listCameras[i]));
        return call.Done(EDS_ERR_OK);
    }
    auto& cam = state.Camera(object->camera);
    if (auto refusal = SimState::RequireCamera(cam)) {
        return call.Done(refusal);
    }
    std::shared_ptr<SimFolder> folder;
    int card = object->card;
    switch (object->kind) {
        case SimObjectKind::Camera:
            if (i >= cam.cards.size()) {
                return call.Done(EDS_ERR_INVALID_INDEX);
            }
            *outChild = reinterpret_cast<EdsRef>(state.VolumeHandle(cam.index, static_cast<int>(i)));
            return call.Done(EDS_ERR_OK);
        case SimObjectKind::Volume:
            // An absent card refuses any index, which agrees with the count of 0 from
            // GetChildCount, and its root is not touched.
            if (!cam.cards[static_cast<std::size_t>(card)].config.present) {
                return call.Done(EDS_ERR_INVALID_INDEX);
            }
            folder = cam.cards[static_cast<std::size_t>(card)].root;
            break;
        case SimObjectKind::Folder:
            folder = object->folder;
            break;
        default:
            return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    // Folders come first, then files, and together they match GetChildCount. With 2 folders and 3
    // files, index 1 is folders[1], index 3 is files[1] and index 5 is refused.
    if (i < folder->folders.size()) {
        *outChild = reinterpret_cast<EdsRef>(state.FolderHandle(cam.index, card, folder->folders[i]));
    } else if (i < folder->folders.size() + folder->files.size()) {
        *outChild = reinterpret_cast<EdsRef>(state.FileHandle(folder->files[i - folder->folders.size()]));
    } else {
        return call.Done(EDS_ERR_INVALID_INDEX);
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::GetDeviceInfo(EdsRef camera, EdsDeviceInfo* out) {
    SimCallFrame call(*state_, "EdsGetDeviceInfo", {{"ref", HandleValue(camera)}});
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    std::memset(out, 0, sizeof(*out));
    SimCamera* target = nullptr;
    // Only a plugged camera is asked for, so the call works without an open session. The structure
    // was zeroed above, so a refusal leaves no stale data in it.
    if (auto answer = call.EnterCameraCall(camera, {}, SimCameraRule::Plugged, target)) {
        return call.Done(*answer);
    }
    auto& cam = *target;
    CopyName(out->szPortName, cam.config.port);
    CopyName(out->szDeviceDescription, cam.model.description);
    out->deviceSubType = cam.config.deviceSubType;
    return call.Done(EDS_ERR_OK);
}

}  // namespace Lumiq::Sim
