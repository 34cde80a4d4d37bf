// Entry points: event handlers and live view.
#include "simulator/Simulator.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "simulator/SimCallFrame.hpp"
#include "simulator/SimState.hpp"

namespace Lumiq::Sim {

// ---- handlers -------------------------------------------------------------------

namespace {

template <typename Fn>
EdsError SetHandler(SimCallFrame& call, EdsRef camera, std::uint32_t event, std::uint32_t allCode,
                    int kindMask, Fn apply) {
    SimCamera* target = nullptr;
    if (auto answer = call.EnterCameraCall(camera, {}, SimCameraRule::Any, target)) {
        return call.Done(*answer);
    }
    if (event != allCode) {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    if (!apply(target->handlers)) {
        call.State().events.Drop(target->index, kindMask);
    }
    return call.Done(EDS_ERR_OK);
}

}  // namespace

EdsError Simulator::SetPropertyEventHandler(EdsRef camera, std::uint32_t event, EdsPropertyEventHandler fn,
                                            void* ctx) {
    SimCallFrame call(*state_, "EdsSetPropertyEventHandler",
                      {{"ref", HandleValue(camera)}, {"event", event}, {"set", fn != nullptr}});
    return SetHandler(call, camera, event, kEdsPropertyEvent_All, kSimPropertyEvent,
                      [&](SimEventHandlers& handlers) {
                          handlers.property = fn;
                          handlers.propertyContext = ctx;
                          return fn != nullptr;
                      });
}

EdsError Simulator::SetObjectEventHandler(EdsRef camera, std::uint32_t event, EdsObjectEventHandler fn,
                                          void* ctx) {
    SimCallFrame call(*state_, "EdsSetObjectEventHandler",
                      {{"ref", HandleValue(camera)}, {"event", event}, {"set", fn != nullptr}});
    return SetHandler(call, camera, event, kEdsObjectEvent_All, kSimObjectEvent,
                      [&](SimEventHandlers& handlers) {
                          handlers.object = fn;
                          handlers.objectContext = ctx;
                          return fn != nullptr;
                      });
}

EdsError Simulator::SetCameraStateEventHandler(EdsRef camera, std::uint32_t event, EdsStateEventHandler fn,
                                               void* ctx) {
    SimCallFrame call(*state_, "EdsSetCameraStateEventHandler",
                      {{"ref", HandleValue(camera)}, {"event", event}, {"set", fn != nullptr}});
    return SetHandler(call, camera, event, kEdsStateEvent_All, kSimStateEvent,
                      [&](SimEventHandlers& handlers) {
                          handlers.state = fn;
                          handlers.stateContext = ctx;
                          return fn != nullptr;
                      });
}

// ---- live view ------------------------------------------------------------------

EdsError Simulator::CreateEvfImageRef(EdsRef stream, EdsRef* outImage) {
    SimCallFrame call(*state_, "EdsCreateEvfImageRef", {{"stream", HandleValue(stream)}});
    auto& state = call.State();
    if (outImage == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outImage = nullptr;
    auto* streamObject = call.Find(stream);
    if (streamObject == nullptr || streamObject->kind != SimObjectKind::Stream) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    if (auto answer = call.FaultStep({}, {{stream, &streamObject}})) {
        return call.Done(*answer);
    }
    ++streamObject->refs;
    SimObject imageObject;
    imageObject.kind = SimObjectKind::EvfImage;
    imageObject.stream = reinterpret_cast<std::uintptr_t>(stream);
    *outImage = reinterpret_cast<EdsRef>(state.handles.Add(std::move(imageObject), nullptr));
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::DownloadEvfImage(EdsRef camera, EdsRef image) {
    SimCallFrame call(*state_, "EdsDownloadEvfImage",
                      {{"ref", HandleValue(camera)}, {"image", HandleValue(image)}});
    auto& state = call.State();
    auto* object = call.Find(camera);
    auto* imageObject = call.Find(image);
    if (object == nullptr || object->kind != SimObjectKind::Camera || imageObject == nullptr ||
        imageObject->kind != SimObjectKind::EvfImage) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    if (auto answer =
            call.FaultStep({.camera = object->camera}, {{camera, &object}, {image, &imageObject}})) {
        return call.Done(*answer);
    }
    auto& cam = state.Camera(object->camera);
    if (auto refusal = SimState::RequireCamera(cam)) {
        return call.Done(refusal);
    }
    const auto now = state.clock.NowMs();
    const auto& evf = cam.model.evf;
    if (!state.LiveViewOn(cam) || now < cam.pcBitSetMs + evf.warmupMs) {
        return call.Done(EDS_ERR_OBJECT_NOTREADY);
    }
    if (evf.fps > 0 && cam.lastFrameMs &&
        now - *cam.lastFrameMs < static_cast<std::int64_t>(1000 / evf.fps)) {
        return call.Done(EDS_ERR_OBJECT_NOTREADY);
    }
    auto* streamObject = state.handles.Find(reinterpret_cast<EdsRef>(imageObject->stream));
    if (streamObject == nullptr) {
        return call.Done(EDS_ERR_STREAM_NOT_OPEN);
    }
    TestCardConfig card;
    card.width = evf.width;
    card.height = evf.height;
    card.cameraIndex = static_cast<std::uint32_t>(cam.index);
    card.number = cam.frameCounter;
    card.drawZoomRect = evf.coordWidth > 0 && evf.coordHeight > 0;
    if (card.drawZoomRect) {
        card.zoomRect[0] = cam.zoomPosition.x * evf.width / evf.coordWidth;
        card.zoomRect[1] = cam.zoomPosition.y * evf.height / evf.coordHeight;
        card.zoomRect[2] = evf.zoomRect[2] * evf.width / evf.coordWidth;
        card.zoomRect[3] = evf.zoomRect[3] * evf.height / evf.coordHeight;
    }
    card.comment = fmt::format("{{\"camera\":{},\"frame\":{}}}", cam.index, cam.frameCounter);
    std::vector<std::uint8_t> jpeg;
    try {
        jpeg = EncodeTestCard(card);
    } catch (const std::exception&) {
        return call.Done(EDS_ERR_INTERNAL_ERROR);
    }
    std::size_t written = 0;
    while (written < jpeg.size()) {
        const auto w = ::pwrite(streamObject->fd, jpeg.data() + written, jpeg.size() - written,
                                static_cast<off_t>(streamObject->position + written));
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return call.Done(EDS_ERR_STREAM_WRITE_ERROR);
        }
        written += static_cast<std::size_t>(w);
    }
    streamObject->position += jpeg.size();
    ++cam.frameCounter;
    cam.lastFrameMs = now;
    state.UpdateZoom(cam);
    imageObject->hasFrame = true;
    imageObject->coord = EdsSize{evf.coordWidth, evf.coordHeight};
    imageObject->zoomRect = EdsRect{cam.zoomPosition, EdsSize{evf.zoomRect[2], evf.zoomRect[3]}};
    imageObject->zoomCur = static_cast<std::uint32_t>(cam.zoomPos);
    imageObject->zoomMax = cam.model.powerZoom.max;
    imageObject->zoomMin = cam.model.powerZoom.min;
    return call.Done(EDS_ERR_OK);
}

}  // namespace Lumiq::Sim
