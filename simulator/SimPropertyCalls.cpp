// Entry points: property size, data, writes and descriptions.
#include "simulator/Simulator.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "simulator/SimCallFrame.hpp"
#include "simulator/SimState.hpp"

namespace Lumiq::Sim {

// ---- properties ---------------------------------------------------------------

namespace {

// The size a property reports when the scenario gives none.
std::uint32_t NaturalSize(const SimPropertyConfig& property) {
    // Any size from 0 up is taken from the scenario as it is, even if it contradicts the type; a
    // negative one means that none was given.
    if (property.size >= 0) {
        return static_cast<std::uint32_t>(property.size);
    }
    switch (property.type) {
        case kEdsDataType_String:
            // One byte more than the text, for the closing NUL: "abc" reports 4.
            return static_cast<std::uint32_t>(property.text.size() + 1);
        case kEdsDataType_Point:
        case kEdsDataType_Rational:
        case kEdsDataType_Int64:
        case kEdsDataType_UInt64:
            return 8;
        case kEdsDataType_Rect:
            return 16;
        default:
            return 4;
    }
}

// The property `id` of `camera` as callers see it: EDS_ERR_PROPERTIES_UNAVAILABLE when the
// camera has none, or when it is hidden, the model wants hidden properties enabled first and
// it has not been.
EdsError FindProperty(SimCamera& camera, std::uint32_t id, SimPropertyConfig*& property) {
    auto it = camera.props.find(id);
    if (it == camera.props.end()) {
        return EDS_ERR_PROPERTIES_UNAVAILABLE;
    }
    // All three conditions must hold to hide the property. On a model without hiddenRequireEnable
    // a hidden property is visible at once; otherwise EnableHidden must have put this id into
    // enabledHidden.
    if (it->second.hidden && camera.model.hiddenRequireEnable && !camera.enabledHidden.contains(id)) {
        return EDS_ERR_PROPERTIES_UNAVAILABLE;
    }
    // The pointer leads into the camera's own map, so the write functions change the camera
    // through it. It is set only on success; callers must check the answer first.
    property = &it->second;
    return EDS_ERR_OK;
}

// A read of property `id` from `object` when it is no live-view image: EDS_ERR_INVALID_HANDLE
// for an object that is no camera either, the camera's refusal without a session, or
// FindProperty's answer.
EdsError FindCameraProperty(SimState& state, const SimObject& object, std::uint32_t id, SimCamera*& camera,
                            SimPropertyConfig*& property) {
    if (object.kind != SimObjectKind::Camera) {
        return EDS_ERR_INVALID_HANDLE;
    }
    // `camera` is already set when the refusal is returned, but `property` is not, so neither
    // should be used unless the answer is EDS_ERR_OK.
    camera = &state.Camera(object.camera);
    if (auto refusal = SimState::RequireCamera(*camera)) {
        return refusal;
    }
    return FindProperty(*camera, id, property);
}

// Live-view image properties, read from the frame'state snapshot.
bool ImageProperty(std::uint32_t id, EdsDataType& type, std::int32_t& size) {
    // These ids and sizes must stay in step with the image branch of GetPropertyData. An id added
    // only here would report a size and then be refused when its data is read.
    switch (id) {
        case kEdsPropID_Evf_CoordinateSystem:
            type = kEdsDataType_Point;  // two 32-bit values: width and height
            size = 8;
            return true;
        case kEdsPropID_Evf_ZoomRect:
            type = kEdsDataType_Rect;
            size = 16;
            return true;
        case kEdsPropID_Evf_PowerZoom_CurPosition:
        case kEdsPropID_Evf_PowerZoom_MaxPosition:
        case kEdsPropID_Evf_PowerZoom_MinPosition:
            type = kEdsDataType_UInt32;
            size = 4;
            return true;
        default:
            return false;
    }
}

// ---- steps of SetPropertyData ----

// The enabling write of a hidden property: accepted with any access code, with or without a session.
EdsError EnableHidden(SimCamera& cam, std::uint32_t value, std::int32_t param, std::int32_t size) {
    if (size != 4) {
        return EDS_ERR_INVALID_LENGTH;
    }
    // `value` is the id of the property to enable and `param` its access code. A code listed by
    // the model must match; an id that isn't listed is enabled with any code.
    if (auto code = cam.model.hiddenAccessCodes.find(value);
        code != cam.model.hiddenAccessCodes.end() && code->second != param) {
        return EDS_ERR_INVALID_PARAMETER;
    }
    cam.enabledHidden.insert(value);
    return EDS_ERR_OK;
}

// Stores the text up to its first NUL and queues an event only if the text really changed. A size
// of 255 is still accepted, 256 is not.
EdsError WriteText(SimState& state, SimCamera& cam, SimPropertyConfig& property, std::uint32_t id,
                   const void* data, std::int32_t size) {
    if (size > 255) {
        return EDS_ERR_INVALID_LENGTH;
    }
    std::string text(static_cast<const char*>(data), static_cast<std::size_t>(size));
    // Callers may pass a whole fixed buffer: the five bytes "ab", NUL, "cd" are stored as "ab".
    // Without a NUL, find returns npos and all bytes are kept.
    text = text.substr(0, text.find('\0'));
    if (text != property.text) {
        property.text = std::move(text);
        state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id);
    }
    return EDS_ERR_OK;
}

// Moves the zoom position, which lives in the camera and not in the property's value. Unlike the
// text and number writes, it queues an event even when the position stays the same.
EdsError WritePoint(SimState& state, SimCamera& cam, std::uint32_t id, const void* data, std::int32_t size) {
    if (size != 8) {
        return EDS_ERR_INVALID_LENGTH;
    }
    EdsPoint point;
    std::memcpy(&point, data, sizeof(point));
    const auto& evf = cam.model.evf;
    // The point is the zoom rectangle's top left corner, so its width and height are taken off the
    // limits to keep it inside the image. With a coordWidth of 6000 and a rectangle 1000 wide, x
    // may be 0 to 5000.
    if (point.x < 0 || point.y < 0 || point.x > evf.coordWidth - evf.zoomRect[2] ||
        point.y > evf.coordHeight - evf.zoomRect[3]) {
        return EDS_ERR_INVALID_PARAMETER;
    }
    cam.zoomPosition = point;
    state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id);
    return EDS_ERR_OK;
}

// A value of one to four bytes; recording and the live-view output device act on the camera too.
EdsError WriteNumber(SimState& state, SimCamera& cam, SimPropertyConfig& property, std::uint32_t id,
                     const void* data, std::int32_t size) {
    if (size < 1 || size > 4) {
        return EDS_ERR_INVALID_LENGTH;
    }
    // Starting from 0 fills the bytes that a short write doesn't supply. On a little-endian
    // machine the single byte 0xFF becomes 255, not -1.
    std::uint32_t value = 0;
    std::memcpy(&value, data, static_cast<std::size_t>(size));
    // An empty list of values means no restriction. The cast lets a negative list entry match:
    // 0xFFFFFFFF is compared as -1. The error for a value outside the list depends on the model.
    if (!property.desc.empty() && std::find(property.desc.begin(), property.desc.end(),
                                            static_cast<std::int32_t>(value)) == property.desc.end()) {
        return cam.model.refusedValueError;
    }
    const auto now = state.clock.NowMs();
    switch (id) {
        case kEdsPropID_Record:
            if (value == kEdsRecord_Start) {
                // Recording can start only while the FixedMovie property is 1; otherwise nothing
                // has been changed when the call is refused.
                if (SimWorld::PropertyValue(cam, kEdsPropID_FixedMovie) != 1) {
                    return EDS_ERR_DEVICE_INVALID_PARAMETER;
                }
                // A second start during a recording must not move recordStartMs, or the recording
                // would seem to have begun later than it did.
                if (!cam.recording) {
                    cam.recording = true;
                    cam.recordStartMs = now;
                }
            } else if (value == kEdsRecord_Stop && cam.recording) {
                // The new value is stored before StopRecording runs, and the event is queued after
                // it, whatever the old value was. A stop without a running recording takes the
                // common path below and is reported only if the value differs.
                property.value = value;
                state.StopRecording(cam);
                state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id);
                return EDS_ERR_OK;
            }
            break;
        case kEdsPropID_Evf_OutputDevice:
            // Only the change of the PC bit from 0 to 1 restarts the live-view timing; writing it
            // again leaves the running stream alone. The test needs the old value, so it must stay
            // above the assignment below.
            if ((value & kEdsEvfOutputDevice_PC) != 0 && (property.value & kEdsEvfOutputDevice_PC) == 0) {
                cam.pcBitSetMs = now;
                cam.lastFrameMs.reset();
            }
            break;
        default:
            break;
    }
    // Writing the value already stored succeeds without an event, so a handler that writes a
    // property back doesn't set off an endless chain of changes.
    if (value != property.value) {
        property.value = value;
        state.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id);
    }
    return EDS_ERR_OK;
}

}  // namespace

EdsError Simulator::GetPropertySize(EdsRef ref, std::uint32_t id, std::int32_t param, EdsDataType* outType,
                                    std::int32_t* outSize) {
    SimCallFrame call(*state_, "EdsGetPropertySize", {{"ref", HandleValue(ref)}, {"prop", id}});
    auto& state = call.State();
    if (outType == nullptr || outSize == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outType = kEdsDataType_Unknown;
    *outSize = 0;
    auto* object = call.Find(ref);
    if (object == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    if (auto answer =
            call.FaultStep({.camera = object->camera, .param = param, .prop = id}, {{ref, &object}})) {
        return call.Done(*answer);
    }
    // An image answers from its fixed set of properties and needs no camera session here. It
    // doesn't need a frame either, unlike GetPropertyData.
    if (object->kind == SimObjectKind::EvfImage) {
        EdsDataType type = 0;
        std::int32_t size = 0;
        if (!ImageProperty(id, type, size)) {
            return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
        }
        *outType = type;
        *outSize = size;
        return call.Done(EDS_ERR_OK);
    }
    SimCamera* camera = nullptr;
    SimPropertyConfig* found = nullptr;
    if (auto refusal = FindCameraProperty(state, *object, id, camera, found)) {
        return call.Done(refusal);
    }
    const auto& property = *found;
    // A scenario can make the size query fail on its own, apart from reads, writes and
    // descriptions. The outputs then keep the Unknown type and the size 0 set above.
    if (property.sizeError != 0) {
        return call.Done(property.sizeError);
    }
    *outType = property.type;
    *outSize = static_cast<std::int32_t>(NaturalSize(property));
    return call.Done(EDS_ERR_OK);
}

// Copies a property into the caller's buffer. Live-view images answer from the values held in the
// image object, cameras from their properties. Null and negative sizes are refused first, since
// the later casts to size_t rely on size being at least 0.
EdsError Simulator::GetPropertyData(EdsRef ref, std::uint32_t id, std::int32_t param, std::int32_t size,
                                    void* out) {
    SimCallFrame call(*state_, "EdsGetPropertyData",
                      {{"ref", HandleValue(ref)}, {"prop", id}, {"size", static_cast<std::uint32_t>(size)}});
    auto& state = call.State();
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    if (size < 0) {
        return call.Done(EDS_ERR_INVALID_LENGTH);
    }
    auto* object = call.Find(ref);
    if (object == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    if (auto answer =
            call.FaultStep({.camera = object->camera, .param = param, .prop = id}, {{ref, &object}})) {
        return call.Done(*answer);
    }
    auto put = [&](const void* data, std::size_t n) -> EdsError {
        // The buffer may be larger than the value but not smaller: 8 bytes wanted and 4 given is
        // refused with `out` untouched. With 12 given, the last 4 stay as they were.
        if (static_cast<std::size_t>(size) < n) {
            return EDS_ERR_INVALID_LENGTH;
        }
        std::memcpy(out, data, n);
        return EDS_ERR_OK;
    };
    if (object->kind == SimObjectKind::EvfImage) {
        // An image handle can exist before a frame has been loaded into it, and until then there
        // are no values to report.
        if (!object->hasFrame) {
            return call.Done(EDS_ERR_OBJECT_NOTREADY);
        }
        switch (id) {
            case kEdsPropID_Evf_CoordinateSystem:
                return call.Done(put(&object->coord, sizeof(object->coord)));
            case kEdsPropID_Evf_ZoomRect:
                return call.Done(put(&object->zoomRect, sizeof(object->zoomRect)));
            case kEdsPropID_Evf_PowerZoom_CurPosition:
                return call.Done(put(&object->zoomCur, 4));
            case kEdsPropID_Evf_PowerZoom_MaxPosition:
                return call.Done(put(&object->zoomMax, 4));
            case kEdsPropID_Evf_PowerZoom_MinPosition:
                return call.Done(put(&object->zoomMin, 4));
            default:
                return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
        }
    }
    SimCamera* camera = nullptr;
    SimPropertyConfig* found = nullptr;
    if (auto refusal = FindCameraProperty(state, *object, id, camera, found)) {
        return call.Done(refusal);
    }
    auto& cam = *camera;
    const auto& property = *found;
    if (property.dataError != 0) {
        return call.Done(property.dataError);
    }
    switch (property.type) {
        case kEdsDataType_String: {
            // The text, its NUL, and nothing past the buffer.
            const std::size_t n =
                std::min<std::size_t>(property.text.size() + 1, static_cast<std::size_t>(size));
            std::memset(out, 0, n);
            std::memcpy(out, property.text.data(), std::min(property.text.size(), n));
            return call.Done(EDS_ERR_OK);
        }
        // Reads back what WritePoint stored; property.value plays no part for points.
        case kEdsDataType_Point:
            return call.Done(put(&cam.zoomPosition, sizeof(cam.zoomPosition)));
        case kEdsDataType_Rational: {
            // The stored number becomes the numerator over 1, so a value of 50 is returned as
            // 50/1.
            const std::uint32_t rational[2] = {property.value, 1};
            return call.Done(put(rational, sizeof(rational)));
        }
        default:
            return call.Done(put(&property.value, 4));
    }
}

// Checks the arguments and the camera, then hands the write to the function for the property's
// type: WriteText, WritePoint or WriteNumber.
EdsError Simulator::SetPropertyData(EdsRef ref, std::uint32_t id, std::int32_t param, std::int32_t size,
                                    const void* data) {
    // This copy serves the log, the fault step and EnableHidden. It stays 0 for fewer than 4
    // bytes, so WriteNumber reads the data again by its real size.
    std::uint32_t value = 0;
    if (data != nullptr && size >= 4) {
        std::memcpy(&value, data, 4);
    }
    SimCallFrame call(*state_, "EdsSetPropertyData",
                      {{"ref", HandleValue(ref)},
                       {"prop", id},
                       {"param", static_cast<std::uint32_t>(param)},
                       {"size", static_cast<std::uint32_t>(size)},
                       {"value", value}});
    auto& state = call.State();
    // Null data with size 0 passes this test and is left to the later checks.
    if (data == nullptr && size > 0) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    if (size < 0) {
        return call.Done(EDS_ERR_INVALID_LENGTH);
    }
    // The enabling write of a hidden property needs no session.
    const bool enablesHidden = id == kEdsPropID_HiddenPropertyEnable;
    SimCamera* target = nullptr;
    // The fault step gets the written value as its param, not the caller's `param`, so rules can
    // single out one value of a property.
    if (auto answer = call.EnterCameraCall(
            ref, {.param = static_cast<std::int32_t>(value), .prop = id},
            enablesHidden ? SimCameraRule::Plugged : SimCameraRule::SessionOpen, target)) {
        return call.Done(*answer);
    }
    auto& cam = *target;
    if (enablesHidden) {
        return call.Done(EnableHidden(cam, value, param, size));
    }
    SimPropertyConfig* found = nullptr;
    if (auto refusal = FindProperty(cam, id, found)) {
        return call.Done(refusal);
    }
    auto& property = *found;
    // The scenario's error comes before the access check, so it is also the answer for a property
    // that can't be written.
    if (property.setError != 0) {
        return call.Done(property.setError);
    }
    if (property.access != 1 && property.access != 2) {
        return call.Done(EDS_ERR_PROTECTION_VIOLATION);
    }
    if (property.type == kEdsDataType_String) {
        return call.Done(WriteText(state, cam, property, id, data, size));
    }
    if (property.type == kEdsDataType_Point) {
        return call.Done(WritePoint(state, cam, id, data, size));
    }
    return call.Done(WriteNumber(state, cam, property, id, data, size));
}

EdsError Simulator::GetPropertyDesc(EdsRef ref, std::uint32_t id, EdsPropertyDesc* out) {
    SimCallFrame call(*state_, "EdsGetPropertyDesc", {{"ref", HandleValue(ref)}, {"prop", id}});
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    // Zeroing comes before any check of the camera, so a refused call returns an empty
    // description, and on success the entries past numElements are 0.
    std::memset(out, 0, sizeof(*out));
    SimCamera* target = nullptr;
    if (auto answer = call.EnterCameraCall(ref, {.prop = id}, SimCameraRule::SessionOpen, target)) {
        return call.Done(*answer);
    }
    auto& cam = *target;
    SimPropertyConfig* found = nullptr;
    if (auto refusal = FindProperty(cam, id, found)) {
        return call.Done(refusal);
    }
    const auto& property = *found;
    if (property.descError != 0) {
        return call.Done(property.descError);
    }
    out->form = property.form;
    out->access = property.access;
    // propDesc is a fixed array, so the count is cut to its capacity and the loop below can't run
    // past it. Values beyond that are not reported, though WriteNumber still accepts them.
    out->numElements =
        static_cast<std::int32_t>(std::min<std::size_t>(property.desc.size(), EDS_PROPERTY_DESC_VALUES));
    for (int i = 0; i < out->numElements; ++i) {
        out->propDesc[i] = property.desc[static_cast<std::size_t>(i)];
    }
    return call.Done(EDS_ERR_OK);
}

}  // namespace Lumiq::Sim
