// Entry points: sessions and camera commands.
#include "simulator/Simulator.hpp"

#include <fmt/format.h>

#include "simulator/SimCallFrame.hpp"
#include "simulator/SimState.hpp"

namespace Lumiq::Sim {

// ---- session ------------------------------------------------------------------

EdsError Simulator::OpenSession(EdsRef camera) {
    SimCallFrame call(*state_, "EdsOpenSession", {{"ref", HandleValue(camera)}});
    auto& state = call.State();
    SimCamera* target = nullptr;
    // An answer means the call ends here, for example by a fault rule or an unplugged camera.
    // Without one, target has been set, so it must not be dereferenced before this test.
    if (auto answer = call.EnterCameraCall(camera, {}, SimCameraRule::Plugged, target)) {
        return call.Done(*answer);
    }
    auto& cam = *target;
    // Opening an open session again succeeds, but returns before the events below, so the
    // properties are not announced twice.
    if (cam.sessionOpen) {
        return call.Done(EDS_ERR_OK);
    }
    cam.sessionOpen = true;
    // Opening counts as a command for auto power-off: the idle time starts now and an earlier
    // warning is forgotten.
    cam.lastCommandMs = state.clock.NowMs();
    cam.powerOffWarnedMs.reset();
    // The announcements are spread out in time. With three ids and the default spacing of 8 ms
    // they fall due at 1, 9 and 17 ms, and the power zoom event at 25 ms.
    std::int64_t delay = 1;
    for (auto id : cam.model.openBurstIds) {
        state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id, delay);
        auto it = cam.props.find(id);
        // A property with a list of allowed values also announces that list, at the same delay as
        // its value. An id the camera lacks still gets the first event.
        if (it != cam.props.end() && !it->second.desc.empty()) {
            state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyDescChanged, id, delay);
        }
        delay += cam.model.openBurstSpacingMs;
    }
    if (cam.model.powerZoom.present) {
        state.QueueState(cam.index, kEdsStateEvent_PowerZoomInfoChanged, 1, delay);
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::CloseSession(EdsRef camera) {
    SimCallFrame call(*state_, "EdsCloseSession", {{"ref", HandleValue(camera)}});
    SimCamera* target = nullptr;
    // The Any rule lets an unplugged camera through, so a caller can still close its session after
    // a disconnect.
    if (auto answer = call.EnterCameraCall(camera, {}, SimCameraRule::Any, target)) {
        return call.Done(*answer);
    }
    auto& cam = *target;
    // Checked before the early returns below, so a button left pressed is reported even when the
    // camera is unplugged or its session is not open.
    call.State().CheckShutterReleased(cam, "EdsCloseSession");
    // With the camera gone, clearing the flag is enough and the close succeeds, even if no session
    // was open.
    if (!cam.plugged) {
        cam.sessionOpen = false;
        return call.Done(EDS_ERR_OK);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    call.State().CloseCameraSession(cam);
    return call.Done(EDS_ERR_OK);
}

namespace {

// The shutter button: half and full presses, with or without auto focus, and its release.
EdsError PressShutterButton(SimState& state, SimCamera& cam, std::int32_t param, std::int64_t now) {
    const auto& shutter = cam.model.shutter;
    switch (param) {
        case CameraCommand_ShutterButton_OFF:
            cam.shutterButton = SimShutterButton::Released;
            return EDS_ERR_OK;
        case CameraCommand_ShutterButton_Halfway_NonAF:
            cam.shutterButton = SimShutterButton::Half;
            return EDS_ERR_OK;
        case CameraCommand_ShutterButton_Halfway:
            // A failed focus returns before the button state changes, so the button stays as it
            // was and no event is queued.
            if (shutter.afFails) {
                return EDS_ERR_TAKE_PICTURE_AF_NG;
            }
            cam.shutterButton = SimShutterButton::Half;
            // The press itself answers at once; the focus outcome follows as two events, both
            // after afMs (100 ms by default).
            state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, kEdsPropID_LensStatus,
                                shutter.afMs);
            state.QueueState(cam.index, kEdsStateEvent_AfResult, 1, shutter.afMs);
            return EDS_ERR_OK;
        case CameraCommand_ShutterButton_Completely_NonAF:
        case CameraCommand_ShutterButton_Completely: {
            const bool af = param == CameraCommand_ShutterButton_Completely;
            // Whether a model takes a full press depends on the variant: afPress decides for the
            // one with focus, nonAfPress for the other. This is tested before focus and readiness,
            // so an unsupported press gives the same error in any state.
            if (!(af ? shutter.afPress : shutter.nonAfPress)) {
                return EDS_ERR_INVALID_PARAMETER;
            }
            if (af && shutter.afFails) {
                return EDS_ERR_TAKE_PICTURE_AF_NG;
            }
            // EDS_ERR_OK is 0, so the branch is taken only for a refusal. The button then does not
            // become Full, and no continuous shooting starts from a press that took no picture.
            if (auto r = state.CanShoot(cam)) {
                return r;
            }
            state.Shoot(cam, shutter.captureMs);
            cam.shutterButton = SimShutterButton::Full;
            // Counted from the press, not from the end of the capture: pressed at 1000 ms with
            // continuousMs 200, the next shot is due at 1200 ms.
            cam.nextContinuousShotMs = now + shutter.continuousMs;
            return EDS_ERR_OK;
        }
        default:
            return EDS_ERR_INVALID_PARAMETER;
    }
}

EdsError DrivePowerZoom(SimState& state, SimCamera& cam, std::int32_t param) {
    if (!cam.model.powerZoom.present) {
        return EDS_ERR_NOT_SUPPORTED;
    }
    // Brings the zoom up to date while the old direction is still set; after the switch below, the
    // time already travelled would be counted in the new direction. An unknown param leaves the
    // direction unchanged.
    state.UpdateZoom(cam);
    switch (param) {
        case kEdsDrivePowerZoom_Stop:
            cam.zoomDirection = 0;
            break;
        case kEdsDrivePowerZoom_LimitOff_Wide:
        case kEdsDrivePowerZoom_LimitOn_Wide:
            cam.zoomDirection = -1;
            break;
        case kEdsDrivePowerZoom_LimitOff_Tele:
        case kEdsDrivePowerZoom_LimitOn_Tele:
            cam.zoomDirection = 1;
            break;
        default:
            return EDS_ERR_INVALID_PARAMETER;
    }
    return EDS_ERR_OK;
}

}  // namespace

EdsError Simulator::SendCommand(EdsRef camera, std::uint32_t command, std::int32_t param) {
    SimCallFrame call(
        *state_, "EdsSendCommand",
        {{"ref", HandleValue(camera)}, {"command", command}, {"param", static_cast<std::uint32_t>(param)}});
    auto& state = call.State();
    SimCamera* target = nullptr;
    if (auto answer = call.EnterCameraCall(camera, {.command = command, .param = param},
                                           SimCameraRule::SessionOpen, target)) {
        return call.Done(*answer);
    }
    auto& cam = *target;
    // Takes the continuous shots already due before the command acts. Otherwise a
    // ShutterButton_OFF would release the button first and lose them.
    state.ContinueShooting();
    const auto now = state.clock.NowMs();
    const auto& shutter = cam.model.shutter;
    // Set before the switch, so a command that is refused below still keeps the camera awake. One
    // stopped by EnterCameraCall does not.
    cam.lastCommandMs = now;
    cam.powerOffWarnedMs.reset();
    switch (command) {
        case kEdsCameraCommand_ExtendShutDownTimer:
            return call.Done(EDS_ERR_OK);
        case kEdsCameraCommand_TakePicture: {
            if (auto r = state.CanShoot(cam)) {
                return call.Done(r);
            }
            state.Shoot(cam, shutter.captureMs);
            return call.Done(EDS_ERR_OK);
        }
        case kEdsCameraCommand_PressShutterButton:
            return call.Done(PressShutterButton(state, cam, param, now));
        case kEdsCameraCommand_DoEvfAf:
            // Focusing through this command needs live view to be on, whichever param is given.
            if (!state.LiveViewOn(cam)) {
                return call.Done(EDS_ERR_DEVICE_INVALID_PARAMETER);
            }
            // Other params, such as switching the focus off, succeed without an event.
            if (param == kEdsCameraCommand_EvfAf_ON) {
                state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, kEdsPropID_LensStatus,
                                    shutter.afMs);
            }
            return call.Done(EDS_ERR_OK);
        case kEdsCameraCommand_MovieSelectSwON:
            // The event is queued only when the value really changes; switching to movie mode
            // twice announces it once.
            if (auto it = cam.props.find(kEdsPropID_FixedMovie);
                it != cam.props.end() && it->second.value != 1) {
                it->second.value = 1;
                state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, kEdsPropID_FixedMovie);
            }
            return call.Done(EDS_ERR_OK);
        case kEdsCameraCommand_MovieSelectSwOFF:
            // Leaving movie mode is refused while recording and until the busy time is over, so a
            // caller has to retry. Being busy is tested even when the mode is already off.
            if (cam.recording || now < cam.selectOffBusyUntilMs) {
                return call.Done(EDS_ERR_DEVICE_BUSY);
            }
            if (auto it = cam.props.find(kEdsPropID_FixedMovie);
                it != cam.props.end() && it->second.value != 0) {
                it->second.value = 0;
                state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, kEdsPropID_FixedMovie);
            }
            return call.Done(EDS_ERR_OK);
        case kEdsCameraCommand_DrivePowerZoom:
            return call.Done(DrivePowerZoom(state, cam, param));
        default:
            return call.Done(EDS_ERR_NOT_SUPPORTED);
    }
}

// The capacity goes into the arguments of the call frame and is not kept in the camera, so no
// later step here depends on it. The call still needs an open session.
EdsError Simulator::SetCapacity(EdsRef camera, EdsCapacity capacity) {
    SimCallFrame call(*state_, "EdsSetCapacity",
                      {{"ref", HandleValue(camera)},
                       {"free_clusters", static_cast<std::uint32_t>(capacity.numberOfFreeClusters)},
                       {"bytes_per_sector", static_cast<std::uint32_t>(capacity.bytesPerSector)},
                       {"reset", static_cast<std::uint32_t>(capacity.reset)}});
    SimCamera* target = nullptr;
    if (auto answer = call.EnterCameraCall(camera, {}, SimCameraRule::SessionOpen, target)) {
        return call.Done(*answer);
    }
    return call.Done(EDS_ERR_OK);
}

}  // namespace Lumiq::Sim
