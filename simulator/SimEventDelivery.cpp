// SimState: queueing camera events and turning the due ones into handler calls.
#include <algorithm>

#include "simulator/SimState.hpp"

namespace Lumiq::Sim {

void SimState::Queue(SimPendingEvent event, std::int64_t delayMs) {
    events.Push(std::move(event), clock.NowMs() + std::max<std::int64_t>(0, delayMs));
}

void SimState::QueueProperty(int camera, std::uint32_t code, std::uint32_t prop, std::int64_t delayMs,
                             std::uint32_t param) {
    SimPendingEvent event;
    event.camera = camera;
    event.kind = kSimPropertyEvent;
    event.code = code;
    event.prop = prop;
    event.param = param;
    Queue(std::move(event), delayMs);
}

void SimState::QueueState(int camera, std::uint32_t code, std::uint32_t param, std::int64_t delayMs) {
    SimPendingEvent event;
    event.camera = camera;
    event.kind = kSimStateEvent;
    event.code = code;
    event.param = param;
    Queue(std::move(event), delayMs);
}

void SimState::QueueFileEvent(int camera, std::uint32_t code, std::shared_ptr<SimFile> file,
                              std::int64_t delayMs) {
    SimPendingEvent event;
    event.camera = camera;
    event.kind = kSimObjectEvent;
    event.code = code;
    event.targetKind = SimObjectKind::File;
    event.file = std::move(file);
    Queue(std::move(event), delayMs);
}

void SimState::QueueVolumeEvent(int camera, std::uint32_t code, int card) {
    SimPendingEvent event;
    event.camera = camera;
    event.kind = kSimObjectEvent;
    event.code = code;
    event.targetKind = SimObjectKind::Volume;
    event.card = card;
    Queue(std::move(event));
}

std::vector<SimDelivery> SimState::TakeDueDeliveries() {
    std::vector<SimDelivery> deliveries;
    for (auto& event : events.TakeDue(clock.NowMs())) {
        const auto& handlers = Camera(event.camera).handlers;
        if (event.kind == kSimPropertyEvent && handlers.property != nullptr) {
            auto fn = handlers.property;
            auto context = handlers.propertyContext;
            deliveries.push_back(
                {[fn, context, event] { return fn(event.code, event.prop, event.param, context); },
                 "property",
                 {{"camera", event.camera},
                  {"event", event.code},
                  {"prop", event.prop},
                  {"param", event.param}}});
        } else if (event.kind == kSimStateEvent && handlers.state != nullptr) {
            auto fn = handlers.state;
            auto context = handlers.stateContext;
            deliveries.push_back({[fn, context, event] { return fn(event.code, event.param, context); },
                                  "state",
                                  {{"camera", event.camera}, {"event", event.code}, {"param", event.param}}});
        } else if (event.kind == kSimObjectEvent && handlers.object != nullptr) {
            std::uintptr_t ref = 0;
            if (!event.nullRef) {
                switch (event.targetKind) {
                    case SimObjectKind::Volume:
                        ref = VolumeHandle(event.camera, event.card);
                        break;
                    case SimObjectKind::Folder:
                        ref = FolderHandle(event.camera, event.card, event.folder);
                        break;
                    default:
                        ref = FileHandle(event.file);
                        break;
                }
            }
            auto fn = handlers.object;
            auto context = handlers.objectContext;
            const std::uint32_t code = event.code;
            deliveries.push_back(
                {[fn, context, code, ref] { return fn(code, reinterpret_cast<EdsRef>(ref), context); },
                 "object",
                 {{"camera", event.camera}, {"event", event.code}, {"ref", ref}}});
        }
    }
    return deliveries;
}

}  // namespace Lumiq::Sim
