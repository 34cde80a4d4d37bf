// SimState: outside actions (control file lines, timeline entries, EdsSimControl).
#include <fmt/format.h>

#include <cstdio>

#include "base/json/JsonReader.hpp"
#include "simulator/SimState.hpp"

namespace Lumiq::Sim {
namespace {

int CameraOf(const Json::JsonValue& action) {
    const auto* member = action.Find("camera");
    return member == nullptr ? 0 : static_cast<int>(ParseU32(*member, "camera"));
}

std::uint32_t NumberOf(const Json::JsonValue& action, const char* name, std::uint32_t fallback) {
    const auto* member = action.Find(name);
    return member == nullptr ? fallback : ParseU32(*member, name);
}

}  // namespace

void SimState::ApplyAction(const Json::JsonValue& request) {
    const auto* actionMember = request.Find("action");
    if (actionMember == nullptr || !actionMember->IsString()) {
        throw ScenarioError("control: \"action\" is required");
    }
    const std::string& action = actionMember->GetString();
    const int camera = CameraOf(request);
    auto requireCamera = [&] {
        if (!world.HasCamera(camera)) {
            throw ScenarioError(fmt::format("control: no camera {}", camera));
        }
    };
    log.Note(clock.NowMs(), "control: " + action);
    if (action == "plug") {
        requireCamera();
        Plug(camera);
    } else if (action == "unplug") {
        requireCamera();
        Unplug(camera);
    } else if (action == "shoot") {
        requireCamera();
        const auto count = NumberOf(request, "count", 1);
        const auto interval = NumberOf(request, "interval_ms", 0);
        auto& cam = Camera(camera);
        for (std::uint32_t i = 0; i < count; ++i) {
            Shoot(cam, static_cast<std::int64_t>(i) * interval + cam.model.shutter.captureMs);
        }
    } else if (action == "state_event") {
        requireCamera();
        QueueState(camera, NumberOf(request, "event", 0), NumberOf(request, "param", 0),
                   NumberOf(request, "delay_ms", 0));
    } else if (action == "property_event") {
        requireCamera();
        QueueProperty(camera, NumberOf(request, "event", kEdsPropertyEvent_PropertyChanged),
                      NumberOf(request, "prop", 0), NumberOf(request, "delay_ms", 0),
                      NumberOf(request, "param", 0));
    } else if (action == "object_event") {
        requireCamera();
        ApplyObjectEvent(camera, request);
    } else if (action == "set_property") {
        requireCamera();
        ApplySetProperty(camera, request);
    } else if (action == "add_fault") {
        const auto* fault = request.Find("fault");
        if (fault == nullptr) {
            throw ScenarioError("control: add_fault needs \"fault\"");
        }
        faults.Add(ParseFaultConfig(*fault));
    } else if (action == "clear_faults") {
        faults.Clear();
    } else if (action == "advance_clock") {
        if (!clock.IsManual()) {
            throw ScenarioError("control: advance_clock needs the manual clock");
        }
        clock.Advance(NumberOf(request, "ms", 0));
    } else {
        throw ScenarioError("control: unknown action \"" + action + "\"");
    }
}

void SimState::ApplyObjectEvent(int camera, const Json::JsonValue& request) {
    SimPendingEvent event;
    event.camera = camera;
    event.kind = kSimObjectEvent;
    event.code = NumberOf(request, "event", kEdsObjectEvent_DirItemCreated);
    const auto* refMember = request.Find("ref");
    const std::string ref = refMember != nullptr && refMember->IsString() ? refMember->GetString() : "file";
    auto& cam = Camera(camera);
    const int card = static_cast<int>(NumberOf(request, "card", 0));
    if (ref == "null") {
        event.nullRef = true;
    } else if (ref == "volume") {
        if (card >= static_cast<int>(cam.cards.size())) {
            throw ScenarioError("control: no such card");
        }
        event.targetKind = SimObjectKind::Volume;
        event.card = card;
    } else if (ref == "folder") {
        if (card >= static_cast<int>(cam.cards.size())) {
            throw ScenarioError("control: no such card");
        }
        event.targetKind = SimObjectKind::Folder;
        event.card = card;
        event.folder = SimWorld::PictureFolder(cam.cards[static_cast<std::size_t>(card)]);
    } else if (ref == "file") {
        event.targetKind = SimObjectKind::File;
        event.file = NewEventFile(cam, event.code, request);
    } else {
        throw ScenarioError("control: \"ref\" is one of null, volume, folder, file");
    }
    Queue(std::move(event), NumberOf(request, "delay_ms", 0));
}

// A new transfer-only file of the given size (a picture without one).
std::shared_ptr<SimFile> SimState::NewEventFile(SimCamera& cam, std::uint32_t code,
                                                const Json::JsonValue& request) {
    auto file = world.NewFile(cam);
    file->name = fmt::format("IMG_{:04}.JPG", cam.hostNumber++ % 10000);
    if (const auto* name = request.Find("name")) {
        if (!name->IsString()) {
            throw ScenarioError("control: \"name\" is a text");
        }
        file->name = name->GetString();  // any text, reported as it is
    }
    if (const auto* bytes = request.Find("bytes")) {
        file->content = world.MakeFiller(cam, file->number, file->name, "SIMFILE", ParseU32(*bytes, "bytes"));
    } else {
        file->content = world.MakePicture(cam, file->number, file->name, cam.model.jpeg);
    }
    file->awaitingTransfer =
        code == kEdsObjectEvent_DirItemRequestTransfer || code == kEdsObjectEvent_DirItemRequestTransferDT;
    return file;
}

void SimState::ApplySetProperty(int camera, const Json::JsonValue& request) {
    const auto id = NumberOf(request, "prop", 0);
    auto& cam = Camera(camera);
    auto it = cam.props.find(id);
    if (it == cam.props.end()) {
        throw ScenarioError(fmt::format("control: camera {} has no property 0x{:X}", camera, id));
    }
    if (const auto* text = request.Find("text"); text != nullptr && text->IsString()) {
        it->second.text = text->GetString();
    } else {
        it->second.value = NumberOf(request, "value", it->second.value);
    }
    if (const auto* desc = request.Find("desc"); desc != nullptr && desc->IsArray()) {
        it->second.desc.clear();
        for (const auto& item : desc->Items()) {
            it->second.desc.push_back(static_cast<std::int32_t>(ParseU32(item, "desc")));
        }
        QueueProperty(camera, kEdsPropertyEvent_PropertyDescChanged, id);
    }
    QueueProperty(camera, kEdsPropertyEvent_PropertyChanged, id);
}

EdsError SimState::ApplyControlLine(std::string_view line) {
    try {
        ApplyAction(Json::ParseJson(line));
        return EDS_ERR_OK;
    } catch (const std::exception& e) {
        log.Note(clock.NowMs(), std::string("control line refused: ") + e.what());
        std::fprintf(stderr, "EDSDK simulator: control line refused: %s\n", e.what());
        return EDS_ERR_INVALID_PARAMETER;
    }
}

void SimState::PollControlFile() {
    for (const auto& line : controlFile.ReadNewLines()) {
        ApplyControlLine(line);
    }
}

void SimState::RunTimeline() {
    const auto now = clock.NowMs();
    const auto& timeline = world.Scenario().timeline;
    while (timelineNext < timeline.size() && static_cast<std::int64_t>(timeline[timelineNext].atMs) <= now) {
        try {
            ApplyAction(timeline[timelineNext].action);
        } catch (const std::exception& e) {
            log.Note(now, std::string("timeline action refused: ") + e.what());
        }
        ++timelineNext;
    }
}

}  // namespace Lumiq::Sim
