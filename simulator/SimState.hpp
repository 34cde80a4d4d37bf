#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json/JsonValue.hpp"
#include "edsdk/EDSDK.h"
#include "simulator/SimCallLog.hpp"
#include "simulator/SimCamera.hpp"
#include "simulator/SimClock.hpp"
#include "simulator/SimControlFile.hpp"
#include "simulator/SimEventQueue.hpp"
#include "simulator/SimFaults.hpp"
#include "simulator/SimHandleTable.hpp"
#include "simulator/SimScenario.hpp"
#include "simulator/SimWorld.hpp"

namespace Lumiq::Sim {

// One handler call GetEvent is about to make, with what the call log records of it.
struct SimDelivery {
    std::function<EdsError()> invoke;
    const char* kind;
    SimCallLog::Args args;
};

// What a call on a camera needs of it: a plugged camera with its session open, a plugged
// camera, or nothing (calls that work on an unplugged camera too).
enum class SimCameraRule { SessionOpen, Plugged, Any };

// Everything the simulator holds: the physical world, the SDK objects (handles, queued
// events, sessions and handlers in the cameras), the clock, the fault rules, the call log,
// the control file and the contract-violation record. One instance, owned by Simulator.
//
// Every member and method is used under `mutex` (taken by SimCallFrame for the entry
// points and by the control exports), except the atomics, read without it. Methods throw
// only where they say so.
//
// The methods are grouped by concern, one file each:
//   SimState.cpp              loading the world, contract violations, references;
//   SimEventDelivery.cpp      queueing events and turning due ones into handler calls;
//   SimCameraBehaviour.cpp    sessions, shooting, movies, zoom, power, plugging;
//   SimControlActions.cpp     control actions, the control file and the timeline.
struct SimState {
    std::mutex mutex;
    std::atomic<int> activeCalls{0};
    std::atomic<std::uint64_t> activeThread{0};
    std::atomic<std::uint32_t> violationCount{0};
    std::atomic<std::int32_t> heldCalls{0};  // calls waiting in a fault's delay or hang
    std::string lastViolation;

    bool initialized = false;
    bool strict = false;
    std::optional<std::thread::id> mainThread;
    SimClock clock;
    SimCallLog log;
    SimFaults faults;
    SimWorld world;
    SimHandleTable handles;
    SimEventQueue events;
    SimControlFile controlFile;
    std::size_t timelineNext = 0;

    // ---- world and contract (SimState.cpp) ----
    // Replaces the world, the clock mode, the fault rules and the timeline by the scenario's.
    void LoadWorld(SimScenario scenario);
    // Records a contract violation (log, standard error); aborts in strict mode.
    void Violation(const std::string& text);
    SimCamera& Camera(int index) { return world.Cameras()[static_cast<std::size_t>(index)]; }

    // ---- references (SimState.cpp) ----
    // The handle of a persistent object, made or retained: the caller gets one reference.
    std::uintptr_t CameraHandle(int index);
    std::uintptr_t VolumeHandle(int camera, int card);
    std::uintptr_t FolderHandle(int camera, int card, const std::shared_ptr<SimFolder>& folder);
    std::uintptr_t FileHandle(const std::shared_ptr<SimFile>& file);
    // Drops one reference and frees the object at 0. The new count, kEdsRefCount_Invalid for a handle
    // that is not live.
    std::uint32_t Unref(std::uintptr_t handle);
    // Frees every object, each one reported as still referenced.
    void ClearObjects();

    // ---- events (SimEventDelivery.cpp) ----
    void Queue(SimPendingEvent event, std::int64_t delayMs = 0);
    void QueueProperty(int camera, std::uint32_t code, std::uint32_t prop, std::int64_t delayMs = 0,
                       std::uint32_t param = 0);
    void QueueState(int camera, std::uint32_t code, std::uint32_t param, std::int64_t delayMs = 0);
    void QueueFileEvent(int camera, std::uint32_t code, std::shared_ptr<SimFile> file, std::int64_t delayMs);
    void QueueVolumeEvent(int camera, std::uint32_t code, int card);
    // Takes the due events out of the queue and gives the handler calls for them (events
    // without a handler are dropped). Object events get their references here.
    std::vector<SimDelivery> TakeDueDeliveries();

    // ---- camera behaviour (SimCameraBehaviour.cpp) ----
    // EDS_ERR_OK when `camera` meets `rule`; otherwise EDS_ERR_COMM_DISCONNECTED or
    // EDS_ERR_SESSION_NOT_OPEN.
    static EdsError RequireCamera(const SimCamera& camera, SimCameraRule rule = SimCameraRule::SessionOpen);
    void CloseCameraSession(SimCamera& camera);
    void Unplug(int index);
    void Plug(int index);
    static std::uint32_t SaveTo(const SimCamera& camera);
    static int CurrentCard(const SimCamera& camera);
    // Whether a shot can be taken now: EDS_ERR_OK or the refusal.
    EdsError CanShoot(SimCamera& camera);
    // One shot: its files and their announcements, `delayMs` from now.
    void Shoot(SimCamera& camera, std::int64_t delayMs);
    void StopRecording(SimCamera& camera);
    void UpdateZoom(SimCamera& camera);
    static bool LiveViewOn(const SimCamera& camera);
    static bool RemoveFromFolder(SimFolder& folder, const SimFile* file);
    void CheckAutoPowerOff();
    // The shots of fully pressed buttons with continuous shooting that have become due.
    void ContinueShooting();
    // A contract violation when the camera's shutter button is still pressed at `when` (a session
    // close, a camera release, the SDK terminate); the button is released.
    void CheckShutterReleased(SimCamera& camera, std::string_view when);

    // ---- control (SimControlActions.cpp) ----
    // Runs one action. Throws ScenarioError (and JSON errors) for an action it cannot use.
    void ApplyAction(const Json::JsonValue& request);
    // Runs one control line; a line it cannot use is reported and answers EDS_ERR_INVALID_PARAMETER.
    EdsError ApplyControlLine(std::string_view line);
    void PollControlFile();
    void RunTimeline();

  private:
    // Steps of ApplyAction (SimControlActions.cpp).
    void ApplyObjectEvent(int camera, const Json::JsonValue& request);
    std::shared_ptr<SimFile> NewEventFile(SimCamera& camera, std::uint32_t code,
                                          const Json::JsonValue& request);
    void ApplySetProperty(int camera, const Json::JsonValue& request);

    std::size_t PendingTransfers(int camera) const;
    const void* TargetOf(const SimObject& object);
    void FreeObject(SimObject object);
};

}  // namespace Lumiq::Sim
