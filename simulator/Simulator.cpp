#include "simulator/Simulator.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json/JsonReader.hpp"
#include "base/json/JsonWriter.hpp"
#include "simulator/SimCallLog.hpp"
#include "simulator/SimClock.hpp"
#include "simulator/SimContent.hpp"
#include "simulator/SimErrorNames.hpp"
#include "simulator/SimFaults.hpp"
#include "simulator/SimScenario.hpp"

namespace Lumiq::Sim {
namespace {

constexpr const char* kPictureFolder = "100SIMCM";
constexpr std::uint32_t kReleaseFailed = 0xFFFFFFFFu;

enum class Kind { CameraList, Camera, Volume, Folder, File, Stream, EvfImage };

const char* KindName(Kind k) {
    switch (k) {
        case Kind::CameraList:
            return "camera list";
        case Kind::Camera:
            return "camera";
        case Kind::Volume:
            return "volume";
        case Kind::Folder:
            return "folder";
        case Kind::File:
            return "directory item";
        case Kind::Stream:
            return "stream";
        case Kind::EvfImage:
            return "live-view image";
    }
    return "object";
}

struct SimFile {
    std::uint64_t number = 0;  // unique in the process
    std::string name;
    SimContent content;
    std::uint32_t dateTime = 0;
    int camera = -1;
    int card = -1;                  // -1: transfer only
    bool awaitingTransfer = false;  // announced with 0x208, neither completed nor cancelled
    bool finished = false;          // transfer-only item after complete or cancel
    bool removed = false;
    std::uint64_t cursor = 0;
};

struct SimFolder {
    std::string name;
    std::vector<std::shared_ptr<SimFolder>> folders;
    std::vector<std::shared_ptr<SimFile>> files;
};

struct SimCard {
    SimCardConfig config;
    std::uint64_t freeKiB = 0;
    std::shared_ptr<SimFolder> root;
    std::uint32_t nextNumber = 1;
};

struct Handlers {
    EdsPropertyEventHandler property = nullptr;
    void* propertyContext = nullptr;
    EdsObjectEventHandler object = nullptr;
    void* objectContext = nullptr;
    EdsStateEventHandler state = nullptr;
    void* stateContext = nullptr;
};

struct SimCamera {
    int index = 0;
    SimModelConfig model;
    SimCameraConfig config;
    bool plugged = true;
    std::map<std::uint32_t, SimPropertyConfig> props;
    std::vector<SimCard> cards;
    std::set<std::uint32_t> enabledHidden;
    // SDK-side state, reset at initialise and terminate.
    bool sessionOpen = false;
    Handlers handlers;
    // Behaviour.
    std::int64_t busyUntilMs = 0;
    bool recording = false;
    std::int64_t recordStartMs = 0;
    std::int64_t selectOffBusyUntilMs = 0;
    std::int64_t pcBitSetMs = 0;
    std::optional<std::int64_t> lastFrameMs;
    std::uint64_t frameCounter = 0;
    std::uint64_t shotCounter = 0;
    std::uint32_t hostNumber = 1;  // numbering when no card takes the file
    std::int64_t lastCommandMs = 0;
    std::optional<std::int64_t> powerOffWarnedMs;
    EdsPoint zoomPosition{0, 0};
    double zoomPos = 0;
    int zoomDirection = 0;
    std::int64_t zoomUpdatedMs = 0;
};

struct SimObject {
    Kind kind = Kind::Camera;
    std::uint32_t refs = 1;
    int camera = -1;
    int card = -1;
    std::shared_ptr<SimFolder> folder;
    std::shared_ptr<SimFile> file;
    std::vector<int> listCameras;
    // Stream.
    int fd = -1;
    std::string path;
    std::uint64_t position = 0;
    EdsProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    // Live-view image.
    std::uintptr_t stream = 0;
    bool hasFrame = false;
    EdsSize coord{0, 0};
    EdsRect zoomRect{{0, 0}, {0, 0}};
    std::uint32_t zoomCur = 0, zoomMax = 0, zoomMin = 0;
};

enum EventKind : int { kPropertyEvent = 1, kObjectEvent = 2, kStateEvent = 4 };

struct PendingEvent {
    std::int64_t dueMs = 0;
    std::uint64_t seq = 0;
    int camera = 0;
    int kind = kPropertyEvent;
    std::uint32_t code = 0;
    std::uint32_t prop = 0;
    std::uint32_t param = 0;
    // Object events: what the reference points at.
    Kind targetKind = Kind::File;
    int card = -1;
    std::shared_ptr<SimFolder> folder;
    std::shared_ptr<SimFile> file;
    bool nullRef = false;
};

thread_local int tlsCallbackDepth = 0;

std::uint32_t NaturalSize(const SimPropertyConfig& p) {
    if (p.size >= 0) {
        return static_cast<std::uint32_t>(p.size);
    }
    switch (p.type) {
        case kEdsDataType_String:
            return static_cast<std::uint32_t>(p.text.size() + 1);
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

void CopyText(char* field, const std::string& text) {
    std::memset(field, 0, EDS_MAX_NAME);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), EDS_MAX_NAME - 1));
}

bool IsRawQuality(std::uint32_t code) {
    const std::uint32_t primary = (code >> 16) & 0xFF;
    return primary == 0x63 || primary == 0x64;
}

std::string Upper(std::string s) {
    for (auto& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

std::uint32_t NowUnixSeconds() {
    return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace

struct Simulator::State {
    std::mutex mutex;
    std::atomic<int> activeCalls{0};
    std::atomic<std::uint64_t> activeThread{0};
    std::atomic<std::uint32_t> violationCount{0};
    std::string lastViolation;

    bool worldLoaded = false;
    bool initialized = false;
    bool strict = false;
    std::optional<std::thread::id> mainThread;
    SimScenario scenario;
    SimClock clock;
    SimCallLog log;
    SimFaults faults;
    std::vector<SimCamera> cameras;
    std::uint64_t nextFileNumber = 1;
    std::size_t timelineNext = 0;

    std::map<std::uintptr_t, SimObject> objects;
    std::map<std::pair<int, const void*>, std::uintptr_t> byTarget;
    std::uintptr_t nextHandle = 0x10000;

    std::vector<PendingEvent> events;
    std::uint64_t nextSeq = 1;

    std::string controlPath;
    std::uint64_t controlOffset = 0;
    std::string controlPartial;

    // ---- world -----------------------------------------------------------

    void LoadWorld(SimScenario s) {
        scenario = std::move(s);
        clock.SetManual(scenario.manualClock);
        faults.Clear();
        for (const auto& f : scenario.faults) {
            faults.Add(f);
        }
        cameras.clear();
        timelineNext = 0;
        for (std::size_t i = 0; i < scenario.cameras.size(); ++i) {
            const auto& config = scenario.cameras[i];
            SimCamera cam;
            cam.index = static_cast<int>(i);
            cam.model = scenario.models.at(config.model);
            cam.config = config;
            cam.plugged = config.plugged;
            cam.props = cam.model.properties;
            if (auto it = cam.props.find(kEdsPropID_BodyIDEx);
                it != cam.props.end() && it->second.text.empty()) {
                it->second.text = config.bodyId;
            }
            cam.zoomPos = cam.model.powerZoom.start;
            cam.zoomPosition = EdsPoint{cam.model.evf.zoomRect[0], cam.model.evf.zoomRect[1]};
            for (const auto& cardConfig : config.cards) {
                SimCard card;
                card.config = cardConfig;
                card.freeKiB = cardConfig.freeKiB;
                card.root = std::make_shared<SimFolder>();
                if (cardConfig.present) {
                    FolderAt(card, std::string("DCIM/") + kPictureFolder);
                    for (const auto& f : cardConfig.files) {
                        AddScenarioFile(cam, card, static_cast<int>(cam.cards.size()), f);
                    }
                }
                cam.cards.push_back(std::move(card));
            }
            cameras.push_back(std::move(cam));
        }
        worldLoaded = true;
    }

    std::shared_ptr<SimFolder> FolderAt(SimCard& card, const std::string& path) {
        auto folder = card.root;
        std::stringstream parts(path);
        std::string part;
        while (std::getline(parts, part, '/')) {
            if (part.empty()) {
                continue;
            }
            auto it = std::find_if(folder->folders.begin(), folder->folders.end(),
                                   [&](const auto& f) { return f->name == part; });
            if (it == folder->folders.end()) {
                folder->folders.push_back(std::make_shared<SimFolder>(SimFolder{part, {}, {}}));
                folder = folder->folders.back();
            } else {
                folder = *it;
            }
        }
        return folder;
    }

    void AddScenarioFile(SimCamera& cam, SimCard& card, int cardIndex, const SimFileConfig& f) {
        auto file = std::make_shared<SimFile>();
        file->number = nextFileNumber++;
        file->name = f.name;
        file->camera = cam.index;
        file->card = cardIndex;
        file->dateTime = NowUnixSeconds();
        if (f.bytes) {
            file->content = MakeFiller(cam, file->number, file->name, "SIMFILE", *f.bytes);
        } else {
            file->content = MakePicture(cam, file->number, file->name, cam.model.jpeg);
        }
        FolderAt(card, f.folder)->files.push_back(file);
        // New shots continue after the highest number found ("IMG_0041.JPG" gives 42).
        const std::string stem = f.name.substr(0, f.name.rfind('.'));
        const auto digits = stem.find_last_not_of("0123456789");
        const std::string number = digits == std::string::npos ? stem : stem.substr(digits + 1);
        if (!number.empty() && number.size() <= 9) {
            card.nextNumber = std::max(card.nextNumber, static_cast<std::uint32_t>(std::stoul(number)) + 1);
        }
    }

    // The JSON metadata of a generated file.
    std::string Metadata(const SimCamera& cam, std::uint64_t number, const std::string& name, bool settings) {
        Json::JsonWriter w;
        w.StartObject();
        w.Key("camera");
        w.Int64(cam.index);
        w.Key("body_id");
        w.String(cam.config.bodyId);
        w.Key("shot");
        w.UInt64(number);
        w.Key("file");
        w.String(name);
        if (settings) {
            w.Key("iso");
            w.UInt64(PropValue(cam, kEdsPropID_ISOSpeed));
            w.Key("tv");
            w.UInt64(PropValue(cam, kEdsPropID_Tv));
            w.Key("av");
            w.UInt64(PropValue(cam, kEdsPropID_Av));
        }
        w.Key("seed");
        w.UInt64(scenario.seed);
        w.EndObject();
        return w.Take();
    }

    SimContent MakeFiller(const SimCamera& cam, std::uint64_t number, const std::string& name,
                          const char* magic, std::uint64_t size) {
        std::string header = std::string(magic) + "\n" + Metadata(cam, number, name, false) + "\n";
        return SimContent::Filler(std::move(header), ContentKey(scenario.seed, cam.index, number), size);
    }

    SimContent MakePicture(const SimCamera& cam, std::uint64_t number, const std::string& name,
                           const SimOutputConfig& out) {
        TestCardConfig card;
        card.width = out.width;
        card.height = out.height;
        card.cameraIndex = static_cast<std::uint32_t>(cam.index);
        card.number = number;
        card.padTo = out.padTo;
        card.comment = Metadata(cam, number, name, true);
        return SimContent::FromBytes(EncodeTestCard(card));
    }

    static std::uint32_t PropValue(const SimCamera& cam, std::uint32_t id) {
        auto it = cam.props.find(id);
        return it == cam.props.end() ? 0 : it->second.value;
    }

    // ---- contract checks -------------------------------------------------

    void Violation(const std::string& text) {
        violationCount.fetch_add(1);
        lastViolation = text;
        log.Violation(clock.NowMs(), text);
        std::fprintf(stderr, "EDSDK simulator: contract violation: %s\n", text.c_str());
        if (strict) {
            std::fflush(stderr);
            std::abort();
        }
    }

    // ---- handles ---------------------------------------------------------

    std::uintptr_t NewHandle(SimObject obj, const void* target) {
        const std::uintptr_t h = nextHandle;
        nextHandle += 0x10;
        if (target != nullptr) {
            byTarget[{static_cast<int>(obj.kind), target}] = h;
        }
        objects.emplace(h, std::move(obj));
        return h;
    }

    // The handle of a persistent object, made or retained: the caller gets one reference.
    std::uintptr_t HandleFor(Kind kind, const void* target, const std::function<SimObject()>& make) {
        auto it = byTarget.find({static_cast<int>(kind), target});
        if (it != byTarget.end()) {
            auto obj = objects.find(it->second);
            if (obj != objects.end()) {
                ++obj->second.refs;
                return it->second;
            }
            byTarget.erase(it);
        }
        SimObject obj = make();
        obj.kind = kind;
        obj.refs = 1;
        return NewHandle(std::move(obj), target);
    }

    std::uintptr_t CameraHandle(int index) {
        return HandleFor(Kind::Camera, &cameras[index], [&] {
            SimObject o;
            o.camera = index;
            return o;
        });
    }
    std::uintptr_t VolumeHandle(int camera, int card) {
        return HandleFor(Kind::Volume, &cameras[camera].cards[card], [&] {
            SimObject o;
            o.camera = camera;
            o.card = card;
            return o;
        });
    }
    std::uintptr_t FolderHandle(int camera, int card, const std::shared_ptr<SimFolder>& folder) {
        return HandleFor(Kind::Folder, folder.get(), [&] {
            SimObject o;
            o.camera = camera;
            o.card = card;
            o.folder = folder;
            return o;
        });
    }
    std::uintptr_t FileHandle(const std::shared_ptr<SimFile>& file) {
        return HandleFor(Kind::File, file.get(), [&] {
            SimObject o;
            o.camera = file->camera;
            o.card = file->card;
            o.file = file;
            return o;
        });
    }

    SimObject* Find(EdsRef ref) {
        auto it = objects.find(reinterpret_cast<std::uintptr_t>(ref));
        return it == objects.end() ? nullptr : &it->second;
    }

    const void* TargetOf(const SimObject& o) {
        switch (o.kind) {
            case Kind::Camera:
                return &cameras[o.camera];
            case Kind::Volume:
                return &cameras[o.camera].cards[o.card];
            case Kind::Folder:
                return o.folder.get();
            case Kind::File:
                return o.file.get();
            default:
                return nullptr;
        }
    }

    // Drops one reference; frees the object at 0. Returns the new count.
    std::uint32_t Unref(std::uintptr_t h) {
        auto it = objects.find(h);
        if (it == objects.end()) {
            return kReleaseFailed;
        }
        SimObject& o = it->second;
        if (--o.refs > 0) {
            return o.refs;
        }
        Free(h);
        return 0;
    }

    void Free(std::uintptr_t h) {
        auto it = objects.find(h);
        if (it == objects.end()) {
            return;
        }
        SimObject o = std::move(it->second);
        objects.erase(it);
        if (const void* target = TargetOf(o)) {
            byTarget.erase({static_cast<int>(o.kind), target});
        }
        switch (o.kind) {
            case Kind::Camera: {
                auto& cam = cameras[o.camera];
                if (cam.sessionOpen) {
                    Violation(fmt::format("camera {} released with its session open", o.camera));
                    CloseCameraSession(cam);
                }
                break;
            }
            case Kind::File:
                if (o.file->awaitingTransfer && o.file->card < 0) {
                    Violation(
                        fmt::format("transfer item \"{}\" released without EdsDownloadComplete or "
                                    "EdsDownloadCancel; the image is dropped",
                                    o.file->name));
                    o.file->awaitingTransfer = false;
                    o.file->finished = true;
                }
                break;
            case Kind::Stream:
                if (o.fd >= 0) {
                    ::close(o.fd);
                }
                break;
            case Kind::EvfImage:
                Unref(o.stream);
                break;
            default:
                break;
        }
    }

    void ClearObjects() {
        for (auto& [h, o] : objects) {
            Violation(fmt::format("{} 0x{:X} still holds {} reference(s) at EdsTerminateSDK",
                                  KindName(o.kind), h, o.refs));
            if (o.kind == Kind::Stream && o.fd >= 0) {
                ::close(o.fd);
            }
        }
        objects.clear();
        byTarget.clear();
    }

    // ---- events ----------------------------------------------------------

    void Queue(PendingEvent e, std::int64_t delayMs = 0) {
        e.dueMs = clock.NowMs() + std::max<std::int64_t>(0, delayMs);
        e.seq = nextSeq++;
        events.push_back(std::move(e));
    }
    void QueueProperty(int camera, std::uint32_t code, std::uint32_t prop, std::int64_t delayMs = 0,
                       std::uint32_t param = 0) {
        PendingEvent e;
        e.camera = camera;
        e.kind = kPropertyEvent;
        e.code = code;
        e.prop = prop;
        e.param = param;
        Queue(std::move(e), delayMs);
    }
    void QueueState(int camera, std::uint32_t code, std::uint32_t param, std::int64_t delayMs = 0) {
        PendingEvent e;
        e.camera = camera;
        e.kind = kStateEvent;
        e.code = code;
        e.param = param;
        Queue(std::move(e), delayMs);
    }
    void QueueFileEvent(int camera, std::uint32_t code, std::shared_ptr<SimFile> file, std::int64_t delayMs) {
        PendingEvent e;
        e.camera = camera;
        e.kind = kObjectEvent;
        e.code = code;
        e.targetKind = Kind::File;
        e.file = std::move(file);
        Queue(std::move(e), delayMs);
    }
    void QueueVolumeEvent(int camera, std::uint32_t code, int card) {
        PendingEvent e;
        e.camera = camera;
        e.kind = kObjectEvent;
        e.code = code;
        e.targetKind = Kind::Volume;
        e.card = card;
        Queue(std::move(e));
    }
    void DropEvents(int camera, int kindMask) {
        std::erase_if(events,
                      [&](const PendingEvent& e) { return e.camera == camera && (e.kind & kindMask) != 0; });
    }

    // ---- camera behaviour ------------------------------------------------

    bool HasSession(const SimCamera& cam) const { return cam.sessionOpen; }

    void CloseCameraSession(SimCamera& cam) {
        cam.sessionOpen = false;
        cam.recording = false;
        if (cam.model.restoreOnClose) {
            if (auto it = cam.props.find(kEdsPropID_SaveTo); it != cam.props.end()) {
                it->second.value = kEdsSaveTo_Camera;
            }
            if (auto it = cam.props.find(kEdsPropID_Evf_OutputDevice); it != cam.props.end()) {
                it->second.value &= ~static_cast<std::uint32_t>(kEdsEvfOutputDevice_PC);
            }
        }
    }

    void Unplug(int index) {
        if (index < 0 || index >= static_cast<int>(cameras.size())) {
            return;
        }
        auto& cam = cameras[index];
        if (!cam.plugged) {
            return;
        }
        cam.plugged = false;
        cam.recording = false;
        DropEvents(index, kPropertyEvent | kObjectEvent | kStateEvent);
        QueueState(index, kEdsStateEvent_Shutdown, 0);
        log.Note(clock.NowMs(), fmt::format("camera {} unplugged", index));
    }

    void Plug(int index) {
        if (index < 0 || index >= static_cast<int>(cameras.size())) {
            return;
        }
        auto& cam = cameras[index];
        if (cam.plugged) {
            return;
        }
        cam.plugged = true;
        cam.sessionOpen = false;
        log.Note(clock.NowMs(), fmt::format("camera {} plugged", index));
    }

    std::uint32_t SaveTo(const SimCamera& cam) const {
        auto v = PropValue(cam, kEdsPropID_SaveTo);
        return v == 0 ? static_cast<std::uint32_t>(kEdsSaveTo_Camera) : v;
    }

    int CurrentCard(const SimCamera& cam) const {
        for (std::size_t i = 0; i < cam.cards.size(); ++i) {
            if (cam.cards[i].config.present) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::size_t PendingTransfers(int camera) const {
        std::size_t n = 0;
        for (const auto& e : events) {
            if (e.camera == camera && e.kind == kObjectEvent &&
                e.code == kEdsObjectEvent_DirItemRequestTransfer) {
                ++n;
            }
        }
        for (const auto& [h, o] : objects) {
            if (o.kind == Kind::File && o.file->camera == camera && o.file->awaitingTransfer) {
                ++n;
            }
        }
        return n;
    }

    // Whether a shot can be taken now; 0 or the refusal.
    EdsError CanShoot(SimCamera& cam) {
        const auto now = clock.NowMs();
        if (now < cam.busyUntilMs) {
            return EDS_ERR_DEVICE_BUSY;
        }
        if (PendingTransfers(cam.index) > cam.model.shutter.maxPendingTransfers) {
            return EDS_ERR_DEVICE_BUSY;
        }
        if (SaveTo(cam) & kEdsSaveTo_Camera) {
            const int card = CurrentCard(cam);
            if (card < 0) {
                return EDS_ERR_TAKE_PICTURE_NO_CARD_NG;
            }
            const auto access = cam.cards[card].config.access;
            if (access != kEdsAccess_Write && access != kEdsAccess_ReadWrite) {
                return EDS_ERR_TAKE_PICTURE_CARD_PROTECT_NG;
            }
        }
        return EDS_ERR_OK;
    }

    // One shot: its files and their announcements, `delayMs` from now.
    void Shoot(SimCamera& cam, std::int64_t delayMs) {
        const std::uint32_t quality = PropValue(cam, kEdsPropID_ImageQuality);
        std::uint32_t files = (quality & 0xFFFF) == 0xFF0F ? 1 : 2;
        if (auto it = cam.model.filesPerQuality.find(quality); it != cam.model.filesPerQuality.end()) {
            files = std::max<std::uint32_t>(1, it->second);
        }
        const std::uint32_t saveTo = SaveTo(cam);
        const int cardIndex = (saveTo & kEdsSaveTo_Camera) ? CurrentCard(cam) : -1;
        std::uint32_t& numbering = cardIndex >= 0 ? cam.cards[cardIndex].nextNumber : cam.hostNumber;
        const std::uint32_t number = numbering++;
        ++cam.shotCounter;
        cam.busyUntilMs = clock.NowMs() + cam.model.shutter.busyAfterShotMs;
        for (std::uint32_t i = 0; i < files; ++i) {
            const bool raw = files > 1 ? i == 0 : IsRawQuality(quality);
            auto file = std::make_shared<SimFile>();
            file->number = nextFileNumber++;
            file->camera = cam.index;
            file->dateTime = NowUnixSeconds();
            const auto& out = raw ? cam.model.raw : cam.model.jpeg;
            file->name = fmt::format("IMG_{:04}{}", number % 10000, Upper(out.ext));
            file->content = raw ? MakeFiller(cam, file->number, file->name, "SIMRAW", out.bytes)
                                : MakePicture(cam, file->number, file->name, out);
            if (cardIndex >= 0) {
                auto& card = cam.cards[cardIndex];
                file->card = cardIndex;
                FolderAt(card, std::string("DCIM/") + kPictureFolder)->files.push_back(file);
                const std::uint64_t kib = (file->content.Size() + 1023) / 1024;
                card.freeKiB = card.freeKiB > kib ? card.freeKiB - kib : 0;
            }
            if (saveTo & kEdsSaveTo_Host) {
                file->awaitingTransfer = true;
                QueueFileEvent(cam.index, kEdsObjectEvent_DirItemRequestTransfer, file, delayMs);
            } else {
                QueueFileEvent(cam.index, kEdsObjectEvent_DirItemCreated, file, delayMs);
            }
        }
    }

    void UpdateZoom(SimCamera& cam) {
        const auto now = clock.NowMs();
        const auto& pz = cam.model.powerZoom;
        if (cam.zoomDirection != 0) {
            const double speed = std::max<std::uint32_t>(1, PropValue(cam, kEdsPropID_PowerZoom_Speed));
            cam.zoomPos += cam.zoomDirection * static_cast<double>(pz.unitsPerS) * speed *
                           static_cast<double>(now - cam.zoomUpdatedMs) / 1000.0;
            if (cam.zoomPos <= pz.min || cam.zoomPos >= pz.max) {
                cam.zoomPos = std::clamp<double>(cam.zoomPos, pz.min, pz.max);
                cam.zoomDirection = 0;
            }
        }
        cam.zoomUpdatedMs = now;
    }

    bool LiveViewOn(const SimCamera& cam) const {
        return PropValue(cam, kEdsPropID_Evf_Mode) == 1 &&
               (PropValue(cam, kEdsPropID_Evf_OutputDevice) & kEdsEvfOutputDevice_PC) != 0;
    }

    void StopRecording(SimCamera& cam) {
        const auto now = clock.NowMs();
        cam.recording = false;
        const std::uint64_t elapsed =
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, now - cam.recordStartMs));
        std::uint64_t size = std::max<std::uint64_t>(cam.model.movie.bytesPerS * elapsed / 1000, 4096);
        size = std::min(size, std::max<std::uint64_t>(cam.model.movie.maxBytes, 1));
        cam.selectOffBusyUntilMs = now + cam.model.movie.selectOffBusyMs;
        const int cardIndex = CurrentCard(cam);
        auto file = std::make_shared<SimFile>();
        file->number = nextFileNumber++;
        file->camera = cam.index;
        file->dateTime = NowUnixSeconds();
        std::uint32_t& numbering = cardIndex >= 0 ? cam.cards[cardIndex].nextNumber : cam.hostNumber;
        file->name = fmt::format("MVI_{:04}{}", numbering++ % 10000, Upper(cam.model.movie.ext));
        file->content = MakeFiller(cam, file->number, file->name, "SIMMOVIE", size);
        if (cardIndex >= 0) {
            auto& card = cam.cards[cardIndex];
            file->card = cardIndex;
            FolderAt(card, std::string("DCIM/") + kPictureFolder)->files.push_back(file);
            const std::uint64_t kib = (size + 1023) / 1024;
            card.freeKiB = card.freeKiB > kib ? card.freeKiB - kib : 0;
        }
        QueueFileEvent(cam.index, kEdsObjectEvent_DirItemCreated, file, cam.model.movie.finalizeMs);
    }

    bool RemoveFromFolder(SimFolder& folder, const SimFile* file) {
        auto it = std::find_if(folder.files.begin(), folder.files.end(),
                               [&](const auto& f) { return f.get() == file; });
        if (it != folder.files.end()) {
            folder.files.erase(it);
            return true;
        }
        for (auto& sub : folder.folders) {
            if (RemoveFromFolder(*sub, file)) {
                return true;
            }
        }
        return false;
    }

    void CheckAutoPowerOff() {
        const auto now = clock.NowMs();
        for (auto& cam : cameras) {
            if (!cam.model.autoPowerOff || !cam.plugged || !cam.sessionOpen) {
                continue;
            }
            const std::int64_t seconds = PropValue(cam, kEdsPropID_AutoPowerOffSetting);
            if (seconds == 0) {
                continue;
            }
            if (!cam.powerOffWarnedMs) {
                if (now - cam.lastCommandMs >= seconds * 1000) {
                    cam.powerOffWarnedMs = now;
                    QueueState(cam.index, kEdsStateEvent_WillSoonShutDown, 0);
                }
            } else if (now - *cam.powerOffWarnedMs >= cam.model.autoPowerOffGraceMs) {
                log.Note(now, fmt::format("camera {} switched itself off", cam.index));
                Unplug(cam.index);
            }
        }
    }

    // ---- control actions -------------------------------------------------

    static int CameraOf(const Json::JsonValue& v) {
        const auto* c = v.Find("camera");
        return c == nullptr ? 0 : static_cast<int>(ParseU32(*c, "camera"));
    }
    static std::uint32_t U32Of(const Json::JsonValue& v, const char* name, std::uint32_t fallback) {
        const auto* m = v.Find(name);
        return m == nullptr ? fallback : ParseU32(*m, name);
    }

    // Throws ScenarioError for a line it cannot use.
    void ApplyAction(const Json::JsonValue& v) {
        const auto* actionMember = v.Find("action");
        if (actionMember == nullptr || !actionMember->IsString()) {
            throw ScenarioError("control: \"action\" is required");
        }
        const std::string& action = actionMember->GetString();
        const int camera = CameraOf(v);
        const bool cameraValid = camera >= 0 && camera < static_cast<int>(cameras.size());
        auto requireCamera = [&] {
            if (!cameraValid) {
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
            const auto count = U32Of(v, "count", 1);
            const auto interval = U32Of(v, "interval_ms", 0);
            auto& cam = cameras[camera];
            for (std::uint32_t i = 0; i < count; ++i) {
                Shoot(cam, static_cast<std::int64_t>(i) * interval + cam.model.shutter.captureMs);
            }
        } else if (action == "state_event") {
            requireCamera();
            QueueState(camera, U32Of(v, "event", 0), U32Of(v, "param", 0), U32Of(v, "delay_ms", 0));
        } else if (action == "property_event") {
            requireCamera();
            QueueProperty(camera, U32Of(v, "event", kEdsPropertyEvent_PropertyChanged), U32Of(v, "prop", 0),
                          U32Of(v, "delay_ms", 0), U32Of(v, "param", 0));
        } else if (action == "object_event") {
            requireCamera();
            PendingEvent e;
            e.camera = camera;
            e.kind = kObjectEvent;
            e.code = U32Of(v, "event", kEdsObjectEvent_DirItemCreated);
            const auto* refMember = v.Find("ref");
            const std::string ref =
                refMember != nullptr && refMember->IsString() ? refMember->GetString() : "file";
            auto& cam = cameras[camera];
            const int card = static_cast<int>(U32Of(v, "card", 0));
            if (ref == "null") {
                e.nullRef = true;
            } else if (ref == "volume") {
                if (card >= static_cast<int>(cam.cards.size())) {
                    throw ScenarioError("control: no such card");
                }
                e.targetKind = Kind::Volume;
                e.card = card;
            } else if (ref == "folder") {
                if (card >= static_cast<int>(cam.cards.size())) {
                    throw ScenarioError("control: no such card");
                }
                e.targetKind = Kind::Folder;
                e.card = card;
                e.folder = FolderAt(cam.cards[card], std::string("DCIM/") + kPictureFolder);
            } else if (ref == "file") {
                // A new transfer-only file of the given size (a picture without one).
                auto file = std::make_shared<SimFile>();
                file->number = nextFileNumber++;
                file->camera = camera;
                file->dateTime = NowUnixSeconds();
                file->name = fmt::format("IMG_{:04}.JPG", cam.hostNumber++ % 10000);
                if (const auto* b = v.Find("bytes")) {
                    file->content =
                        MakeFiller(cam, file->number, file->name, "SIMFILE", ParseU32(*b, "bytes"));
                } else {
                    file->content = MakePicture(cam, file->number, file->name, cam.model.jpeg);
                }
                file->awaitingTransfer = e.code == kEdsObjectEvent_DirItemRequestTransfer ||
                                         e.code == kEdsObjectEvent_DirItemRequestTransferDT;
                e.targetKind = Kind::File;
                e.file = file;
            } else {
                throw ScenarioError("control: \"ref\" is one of null, volume, folder, file");
            }
            Queue(std::move(e), U32Of(v, "delay_ms", 0));
        } else if (action == "set_property") {
            requireCamera();
            const auto id = U32Of(v, "prop", 0);
            auto& cam = cameras[camera];
            auto it = cam.props.find(id);
            if (it == cam.props.end()) {
                throw ScenarioError(fmt::format("control: camera {} has no property 0x{:X}", camera, id));
            }
            if (const auto* t = v.Find("text"); t != nullptr && t->IsString()) {
                it->second.text = t->GetString();
            } else {
                it->second.value = U32Of(v, "value", it->second.value);
            }
            if (const auto* d = v.Find("desc"); d != nullptr && d->IsArray()) {
                it->second.desc.clear();
                for (const auto& item : d->Items()) {
                    it->second.desc.push_back(static_cast<std::int32_t>(ParseU32(item, "desc")));
                }
                QueueProperty(camera, kEdsPropertyEvent_PropertyDescChanged, id);
            }
            QueueProperty(camera, kEdsPropertyEvent_PropertyChanged, id);
        } else if (action == "add_fault") {
            const auto* f = v.Find("fault");
            if (f == nullptr) {
                throw ScenarioError("control: add_fault needs \"fault\"");
            }
            faults.Add(ParseFaultConfig(*f));
        } else if (action == "clear_faults") {
            faults.Clear();
        } else if (action == "advance_clock") {
            if (!clock.IsManual()) {
                throw ScenarioError("control: advance_clock needs the manual clock");
            }
            clock.Advance(U32Of(v, "ms", 0));
        } else {
            throw ScenarioError("control: unknown action \"" + action + "\"");
        }
    }

    void PollControlFile() {
        if (controlPath.empty()) {
            return;
        }
        const int fd = ::open(controlPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > controlOffset) {
            std::string data(static_cast<std::size_t>(st.st_size - controlOffset), '\0');
            const auto n = ::pread(fd, data.data(), data.size(), static_cast<off_t>(controlOffset));
            if (n > 0) {
                controlOffset += static_cast<std::uint64_t>(n);
                controlPartial.append(data.data(), static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
        std::size_t start = 0;
        for (std::size_t nl; (nl = controlPartial.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string line = controlPartial.substr(start, nl - start);
            if (line.find_first_not_of(" \t\r") == std::string::npos) {
                continue;
            }
            ApplyControlLine(line);
        }
        controlPartial.erase(0, start);
    }

    EdsError ApplyControlLine(std::string_view line) {
        try {
            ApplyAction(Json::ParseJson(line));
            return EDS_ERR_OK;
        } catch (const std::exception& e) {
            log.Note(clock.NowMs(), std::string("control line refused: ") + e.what());
            std::fprintf(stderr, "EDSDK simulator: control line refused: %s\n", e.what());
            return EDS_ERR_INVALID_PARAMETER;
        }
    }

    void RunTimeline() {
        const auto now = clock.NowMs();
        while (timelineNext < scenario.timeline.size() &&
               static_cast<std::int64_t>(scenario.timeline[timelineNext].atMs) <= now) {
            try {
                ApplyAction(scenario.timeline[timelineNext].action);
            } catch (const std::exception& e) {
                log.Note(now, std::string("timeline action refused: ") + e.what());
            }
            ++timelineNext;
        }
    }
};

// ---- one call ---------------------------------------------------------------

namespace {

// The frame of every entry point: contract checks, the lock, faults and the call log.
class Call {
  public:
    Call(Simulator::State& s, const char* fn, SimCallLog::Args args = {}, bool needsInit = true)
        : s_(s), fn_(fn), args_(std::move(args)) {
        if (tlsCallbackDepth > 0) {
            Check(fmt::format("{} called from inside a callback", fn));
        }
        const auto self =
            static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        if (s_.activeCalls.fetch_add(1) > 0 && s_.activeThread.load() != self && tlsCallbackDepth == 0) {
            Check(fmt::format("{} overlaps a call running on another thread", fn));
        }
        s_.activeThread.store(self);
        lock_ = std::unique_lock<std::mutex>(s_.mutex);
        if (needsInit && !s_.initialized) {
            s_.Violation(fmt::format("{} called while the SDK is not initialised", fn));
        }
    }
    ~Call() { s_.activeCalls.fetch_sub(1); }

    Simulator::State& S() { return s_; }

    template <typename T>
    T Done(T result) {
        s_.log.Call(s_.clock.NowMs(), fn_, args_, result);
        return result;
    }

    // Applies the fault rules to this call. Gives the error to return, if any; waits and
    // hangs happen here, with the lock released.
    std::optional<std::uint32_t> Fault(SimCallFacts facts) {
        facts.fn = fn_;
        auto action = s_.faults.Match(facts);
        addCount_ = action.addCount;
        if (action.delayMs > 0 || action.hang) {
            lock_.unlock();
            if (action.delayMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(action.delayMs));
            }
            if (action.hang) {
                if (action.hangMs) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(*action.hangMs));
                } else {
                    for (;;) {
                        std::this_thread::sleep_for(std::chrono::hours(1));
                    }
                }
            }
            lock_.lock();
        }
        if (action.unplug && action.unplugCamera) {
            s_.Unplug(*action.unplugCamera);
        }
        return action.error;
    }
    std::uint32_t AddCount() const { return addCount_; }

    void Unlock() { lock_.unlock(); }
    void Lock() { lock_.lock(); }

  private:
    void Check(const std::string& text) {
        std::lock_guard<std::mutex> guard(s_.mutex);
        s_.Violation(text);
    }

    Simulator::State& s_;
    const char* fn_;
    SimCallLog::Args args_;
    std::unique_lock<std::mutex> lock_;
    std::uint32_t addCount_ = 0;
};

std::uint64_t R(EdsRef ref) {
    return reinterpret_cast<std::uintptr_t>(ref);
}

}  // namespace

#define SIM_FAULT(call, ...)                                     \
    if (auto fault_ = (call).Fault(SimCallFacts{__VA_ARGS__})) { \
        return (call).Done(*fault_);                             \
    }

Simulator& Simulator::Instance() {
    static Simulator* instance = new Simulator();
    return *instance;
}

Simulator::Simulator() : state_(std::make_unique<State>()) {}
Simulator::~Simulator() = default;

// ---- lifecycle --------------------------------------------------------------

EdsError Simulator::InitializeSDK() {
    Call call(*state_, "EdsInitializeSDK", {}, false);
    auto& s = call.S();
    const char* strict = std::getenv("EDSDK_SIM_STRICT");
    s.strict = strict != nullptr && std::strcmp(strict, "1") == 0;
    if (const char* logPath = std::getenv("EDSDK_SIM_LOG")) {
        if (!s.log.Open(logPath)) {
            std::fprintf(stderr, "EDSDK simulator: cannot open the call log %s\n", logPath);
        }
    }
    if (const char* control = std::getenv("EDSDK_SIM_CONTROL");
        control != nullptr && s.controlPath != control) {
        s.controlPath = control;
        s.controlOffset = 0;
        s.controlPartial.clear();
    }
    if (!s.worldLoaded) {
        if (const char* path = std::getenv("EDSDK_SIM_SCENARIO"); path != nullptr && *path != '\0') {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "EDSDK simulator: cannot read the scenario file %s\n", path);
                return call.Done(EDS_ERR_FILE_OPEN_ERROR);
            }
            std::stringstream text;
            text << in.rdbuf();
            try {
                s.LoadWorld(ParseScenario(text.str()));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "EDSDK simulator: %s: %s\n", path, e.what());
                return call.Done(EDS_ERR_FILE_FORMAT_UNRECOGNIZED);
            }
        } else {
            s.LoadWorld(BuiltInScenario());
        }
    }
    if (s.initialized) {
        return call.Done(EDS_ERR_OK);
    }
    SIM_FAULT(call, {});
    s.initialized = true;
    s.mainThread = std::this_thread::get_id();
    s.objects.clear();
    s.byTarget.clear();
    s.events.clear();
    for (auto& cam : s.cameras) {
        cam.sessionOpen = false;
        cam.handlers = Handlers{};
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::TerminateSDK() {
    Call call(*state_, "EdsTerminateSDK");
    auto& s = call.S();
    if (!s.initialized) {
        return call.Done(EDS_ERR_OK);
    }
    if (s.mainThread && *s.mainThread != std::this_thread::get_id()) {
        s.Violation("EdsTerminateSDK called on another thread than EdsInitializeSDK");
    }
    auto fault = call.Fault({});
    for (auto& cam : s.cameras) {
        if (cam.sessionOpen) {
            s.Violation(fmt::format("camera {} still has its session open at EdsTerminateSDK", cam.index));
            s.CloseCameraSession(cam);
        }
        cam.handlers = Handlers{};
    }
    s.events.clear();
    s.ClearObjects();
    s.initialized = false;
    return call.Done(fault.value_or(EDS_ERR_OK));
}

EdsError Simulator::GetEvent() {
    Call call(*state_, "EdsGetEvent");
    auto& s = call.S();
    if (!s.initialized) {
        return call.Done(EDS_ERR_OK);
    }
    if (s.mainThread && *s.mainThread != std::this_thread::get_id()) {
        s.Violation("EdsGetEvent called on another thread than EdsInitializeSDK");
    }
    SIM_FAULT(call, {});
    s.PollControlFile();
    s.RunTimeline();
    s.CheckAutoPowerOff();
    const auto now = s.clock.NowMs();
    std::vector<PendingEvent> due;
    std::vector<PendingEvent> later;
    for (auto& e : s.events) {
        (e.dueMs <= now ? due : later).push_back(std::move(e));
    }
    s.events = std::move(later);
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.seq < b.seq;
    });
    struct Delivery {
        std::function<EdsError()> invoke;
        const char* kind;
        SimCallLog::Args args;
    };
    std::vector<Delivery> deliveries;
    for (auto& e : due) {
        const auto& h = s.cameras[e.camera].handlers;
        if (e.kind == kPropertyEvent && h.property != nullptr) {
            auto fn = h.property;
            auto ctx = h.propertyContext;
            deliveries.push_back(
                {[fn, ctx, e] { return fn(e.code, e.prop, e.param, ctx); },
                 "property",
                 {{"camera", e.camera}, {"event", e.code}, {"prop", e.prop}, {"param", e.param}}});
        } else if (e.kind == kStateEvent && h.state != nullptr) {
            auto fn = h.state;
            auto ctx = h.stateContext;
            deliveries.push_back({[fn, ctx, e] { return fn(e.code, e.param, ctx); },
                                  "state",
                                  {{"camera", e.camera}, {"event", e.code}, {"param", e.param}}});
        } else if (e.kind == kObjectEvent && h.object != nullptr) {
            std::uintptr_t ref = 0;
            if (!e.nullRef) {
                switch (e.targetKind) {
                    case Kind::Volume:
                        ref = s.VolumeHandle(e.camera, e.card);
                        break;
                    case Kind::Folder:
                        ref = s.FolderHandle(e.camera, e.card, e.folder);
                        break;
                    default:
                        ref = s.FileHandle(e.file);
                        break;
                }
            }
            auto fn = h.object;
            auto ctx = h.objectContext;
            const std::uint32_t code = e.code;
            deliveries.push_back(
                {[fn, ctx, code, ref] { return fn(code, reinterpret_cast<EdsRef>(ref), ctx); },
                 "object",
                 {{"camera", e.camera}, {"event", e.code}, {"ref", ref}}});
        }
    }
    if (!deliveries.empty()) {
        call.Unlock();
        std::vector<EdsError> results;
        ++tlsCallbackDepth;
        for (auto& d : deliveries) {
            results.push_back(d.invoke());
        }
        --tlsCallbackDepth;
        call.Lock();
        for (std::size_t i = 0; i < deliveries.size(); ++i) {
            s.log.Callback(s.clock.NowMs(), deliveries[i].kind, deliveries[i].args, results[i]);
        }
        return call.Done(EDS_ERR_OK);
    }
    return EDS_ERR_OK;  // a pump that delivered nothing is not logged: it happens every 10 ms
}

// ---- references -------------------------------------------------------------

std::uint32_t Simulator::Retain(EdsRef ref) {
    Call call(*state_, "EdsRetain", {{"ref", R(ref)}});
    auto& s = call.S();
    auto* o = s.Find(ref);
    SIM_FAULT(call, .camera = o ? std::optional<int>(o->camera) : std::nullopt);
    if (o == nullptr) {
        return call.Done(kReleaseFailed);
    }
    return call.Done(++o->refs + call.AddCount());
}

std::uint32_t Simulator::Release(EdsRef ref) {
    Call call(*state_, "EdsRelease", {{"ref", R(ref)}});
    auto& s = call.S();
    auto* o = s.Find(ref);
    SIM_FAULT(call, .camera = o ? std::optional<int>(o->camera) : std::nullopt);
    if (o == nullptr) {
        return call.Done(kReleaseFailed);
    }
    const auto count = s.Unref(reinterpret_cast<std::uintptr_t>(ref));
    return call.Done(count + call.AddCount());
}

// ---- enumeration --------------------------------------------------------------

EdsError Simulator::GetCameraList(EdsRef* outList) {
    Call call(*state_, "EdsGetCameraList");
    auto& s = call.S();
    if (outList == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outList = nullptr;
    SIM_FAULT(call, {});
    SimObject list;
    list.kind = Kind::CameraList;
    for (const auto& cam : s.cameras) {
        if (cam.plugged) {
            list.listCameras.push_back(cam.index);
        }
    }
    *outList = reinterpret_cast<EdsRef>(s.NewHandle(std::move(list), nullptr));
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::GetChildCount(EdsRef ref, std::int32_t* outCount) {
    Call call(*state_, "EdsGetChildCount", {{"ref", R(ref)}});
    auto& s = call.S();
    if (outCount == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outCount = 0;
    auto* o = s.Find(ref);
    if (o == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera);
    if (o->kind == Kind::CameraList) {
        *outCount = static_cast<std::int32_t>(o->listCameras.size());
        return call.Done(EDS_ERR_OK);
    }
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!s.HasSession(cam)) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    switch (o->kind) {
        case Kind::Camera:
            *outCount = static_cast<std::int32_t>(cam.cards.size());
            return call.Done(EDS_ERR_OK);
        case Kind::Volume: {
            auto& card = cam.cards[o->card];
            *outCount = card.config.present
                            ? static_cast<std::int32_t>(card.root->folders.size() + card.root->files.size())
                            : 0;
            return call.Done(EDS_ERR_OK);
        }
        case Kind::Folder:
            *outCount = static_cast<std::int32_t>(o->folder->folders.size() + o->folder->files.size());
            return call.Done(EDS_ERR_OK);
        default:
            return call.Done(EDS_ERR_INVALID_HANDLE);
    }
}

EdsError Simulator::GetChildAtIndex(EdsRef ref, std::int32_t index, EdsRef* outChild) {
    Call call(*state_, "EdsGetChildAtIndex", {{"ref", R(ref)}, {"index", static_cast<std::uint32_t>(index)}});
    auto& s = call.S();
    if (outChild == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outChild = nullptr;
    auto* o = s.Find(ref);
    if (o == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera, .param = index);
    if (index < 0) {
        return call.Done(EDS_ERR_INVALID_INDEX);
    }
    const auto i = static_cast<std::size_t>(index);
    if (o->kind == Kind::CameraList) {
        if (i >= o->listCameras.size()) {
            return call.Done(EDS_ERR_INVALID_INDEX);
        }
        *outChild = reinterpret_cast<EdsRef>(s.CameraHandle(o->listCameras[i]));
        return call.Done(EDS_ERR_OK);
    }
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!s.HasSession(cam)) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    std::shared_ptr<SimFolder> folder;
    int card = o->card;
    switch (o->kind) {
        case Kind::Camera:
            if (i >= cam.cards.size()) {
                return call.Done(EDS_ERR_INVALID_INDEX);
            }
            *outChild = reinterpret_cast<EdsRef>(s.VolumeHandle(cam.index, static_cast<int>(i)));
            return call.Done(EDS_ERR_OK);
        case Kind::Volume:
            if (!cam.cards[card].config.present) {
                return call.Done(EDS_ERR_INVALID_INDEX);
            }
            folder = cam.cards[card].root;
            break;
        case Kind::Folder:
            folder = o->folder;
            break;
        default:
            return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    if (i < folder->folders.size()) {
        *outChild = reinterpret_cast<EdsRef>(s.FolderHandle(cam.index, card, folder->folders[i]));
    } else if (i < folder->folders.size() + folder->files.size()) {
        *outChild = reinterpret_cast<EdsRef>(s.FileHandle(folder->files[i - folder->folders.size()]));
    } else {
        return call.Done(EDS_ERR_INVALID_INDEX);
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::GetDeviceInfo(EdsRef camera, EdsDeviceInfo* out) {
    Call call(*state_, "EdsGetDeviceInfo", {{"ref", R(camera)}});
    auto& s = call.S();
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    std::memset(out, 0, sizeof(*out));
    auto* o = s.Find(camera);
    if (o == nullptr || o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera);
    const auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    CopyText(out->szPortName, cam.config.port);
    CopyText(out->szDeviceDescription, cam.model.description);
    out->deviceSubType = cam.config.deviceSubType;
    return call.Done(EDS_ERR_OK);
}

// ---- session ------------------------------------------------------------------

EdsError Simulator::OpenSession(EdsRef camera) {
    Call call(*state_, "EdsOpenSession", {{"ref", R(camera)}});
    auto& s = call.S();
    auto* o = s.Find(camera);
    if (o == nullptr || o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (cam.sessionOpen) {
        return call.Done(EDS_ERR_OK);
    }
    cam.sessionOpen = true;
    cam.lastCommandMs = s.clock.NowMs();
    cam.powerOffWarnedMs.reset();
    std::int64_t delay = 1;
    for (auto id : cam.model.openBurstIds) {
        s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id, delay);
        auto it = cam.props.find(id);
        if (it != cam.props.end() && !it->second.desc.empty()) {
            s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyDescChanged, id, delay);
        }
        delay += cam.model.openBurstSpacingMs;
    }
    if (cam.model.powerZoom.present) {
        s.QueueState(cam.index, kEdsStateEvent_PowerZoomInfoChanged, 1, delay);
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::CloseSession(EdsRef camera) {
    Call call(*state_, "EdsCloseSession", {{"ref", R(camera)}});
    auto& s = call.S();
    auto* o = s.Find(camera);
    if (o == nullptr || o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        cam.sessionOpen = false;
        return call.Done(EDS_ERR_OK);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    s.CloseCameraSession(cam);
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::SendCommand(EdsRef camera, std::uint32_t command, std::int32_t param) {
    Call call(*state_, "EdsSendCommand",
              {{"ref", R(camera)}, {"command", command}, {"param", static_cast<std::uint32_t>(param)}});
    auto& s = call.S();
    auto* o = s.Find(camera);
    if (o == nullptr || o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera, .command = command, .param = param);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    const auto now = s.clock.NowMs();
    const auto& shutter = cam.model.shutter;
    cam.lastCommandMs = now;
    cam.powerOffWarnedMs.reset();
    switch (command) {
        case kEdsCameraCommand_ExtendShutDownTimer:
            return call.Done(EDS_ERR_OK);
        case kEdsCameraCommand_TakePicture: {
            if (auto r = s.CanShoot(cam)) {
                return call.Done(r);
            }
            s.Shoot(cam, shutter.captureMs);
            return call.Done(EDS_ERR_OK);
        }
        case kEdsCameraCommand_PressShutterButton:
            switch (param) {
                case CameraCommand_ShutterButton_OFF:
                case CameraCommand_ShutterButton_Halfway_NonAF:
                    return call.Done(EDS_ERR_OK);
                case CameraCommand_ShutterButton_Halfway:
                    if (shutter.afFails) {
                        return call.Done(EDS_ERR_TAKE_PICTURE_AF_NG);
                    }
                    s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, kEdsPropID_LensStatus,
                                    shutter.afMs);
                    s.QueueState(cam.index, kEdsStateEvent_AfResult, 1, shutter.afMs);
                    return call.Done(EDS_ERR_OK);
                case CameraCommand_ShutterButton_Completely_NonAF:
                case CameraCommand_ShutterButton_Completely: {
                    const bool af = param == CameraCommand_ShutterButton_Completely;
                    if (!(af ? shutter.afPress : shutter.nonAfPress)) {
                        return call.Done(EDS_ERR_INVALID_PARAMETER);
                    }
                    if (af && shutter.afFails) {
                        return call.Done(EDS_ERR_TAKE_PICTURE_AF_NG);
                    }
                    if (auto r = s.CanShoot(cam)) {
                        return call.Done(r);
                    }
                    s.Shoot(cam, shutter.captureMs);
                    return call.Done(EDS_ERR_OK);
                }
                default:
                    return call.Done(EDS_ERR_INVALID_PARAMETER);
            }
        case kEdsCameraCommand_DoEvfAf:
            if (!s.LiveViewOn(cam)) {
                return call.Done(EDS_ERR_DEVICE_INVALID_PARAMETER);
            }
            if (param == kEdsCameraCommand_EvfAf_ON) {
                s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, kEdsPropID_LensStatus,
                                shutter.afMs);
            }
            return call.Done(EDS_ERR_OK);
        case kEdsCameraCommand_MovieSelectSwON:
            if (auto it = cam.props.find(kEdsPropID_FixedMovie);
                it != cam.props.end() && it->second.value != 1) {
                it->second.value = 1;
                s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, kEdsPropID_FixedMovie);
            }
            return call.Done(EDS_ERR_OK);
        case kEdsCameraCommand_MovieSelectSwOFF:
            if (cam.recording || now < cam.selectOffBusyUntilMs) {
                return call.Done(EDS_ERR_DEVICE_BUSY);
            }
            if (auto it = cam.props.find(kEdsPropID_FixedMovie);
                it != cam.props.end() && it->second.value != 0) {
                it->second.value = 0;
                s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, kEdsPropID_FixedMovie);
            }
            return call.Done(EDS_ERR_OK);
        case kEdsCameraCommand_DrivePowerZoom:
            if (!cam.model.powerZoom.present) {
                return call.Done(EDS_ERR_NOT_SUPPORTED);
            }
            s.UpdateZoom(cam);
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
                    return call.Done(EDS_ERR_INVALID_PARAMETER);
            }
            return call.Done(EDS_ERR_OK);
        default:
            return call.Done(EDS_ERR_NOT_SUPPORTED);
    }
}

EdsError Simulator::SetCapacity(EdsRef camera, EdsCapacity capacity) {
    Call call(*state_, "EdsSetCapacity",
              {{"ref", R(camera)},
               {"free_clusters", static_cast<std::uint32_t>(capacity.numberOfFreeClusters)},
               {"bytes_per_sector", static_cast<std::uint32_t>(capacity.bytesPerSector)},
               {"reset", static_cast<std::uint32_t>(capacity.reset)}});
    auto& s = call.S();
    auto* o = s.Find(camera);
    if (o == nullptr || o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    return call.Done(EDS_ERR_OK);
}

// ---- properties ---------------------------------------------------------------

namespace {

// Live-view image properties, read from the frame's snapshot.
bool ImageProperty(std::uint32_t id, EdsDataType& type, std::int32_t& size) {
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

}  // namespace

EdsError Simulator::GetPropertySize(EdsRef ref, std::uint32_t id, std::int32_t param, EdsDataType* outType,
                                    std::int32_t* outSize) {
    Call call(*state_, "EdsGetPropertySize", {{"ref", R(ref)}, {"prop", id}});
    auto& s = call.S();
    if (outType == nullptr || outSize == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outType = kEdsDataType_Unknown;
    *outSize = 0;
    auto* o = s.Find(ref);
    if (o == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera, .param = param, .prop = id);
    if (o->kind == Kind::EvfImage) {
        EdsDataType type = 0;
        std::int32_t size = 0;
        if (!ImageProperty(id, type, size)) {
            return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
        }
        *outType = type;
        *outSize = size;
        return call.Done(EDS_ERR_OK);
    }
    if (o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    auto it = cam.props.find(id);
    if (it == cam.props.end()) {
        return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
    }
    const auto& p = it->second;
    if (p.hidden && cam.model.hiddenRequireEnable && !cam.enabledHidden.contains(id)) {
        return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
    }
    if (p.sizeError != 0) {
        return call.Done(p.sizeError);
    }
    *outType = p.type;
    *outSize = static_cast<std::int32_t>(NaturalSize(p));
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::GetPropertyData(EdsRef ref, std::uint32_t id, std::int32_t param, std::int32_t size,
                                    void* out) {
    Call call(*state_, "EdsGetPropertyData",
              {{"ref", R(ref)}, {"prop", id}, {"size", static_cast<std::uint32_t>(size)}});
    auto& s = call.S();
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    if (size < 0) {
        return call.Done(EDS_ERR_INVALID_LENGTH);
    }
    auto* o = s.Find(ref);
    if (o == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera, .param = param, .prop = id);
    auto put = [&](const void* data, std::size_t n) -> EdsError {
        if (static_cast<std::size_t>(size) < n) {
            return EDS_ERR_INVALID_LENGTH;
        }
        std::memcpy(out, data, n);
        return EDS_ERR_OK;
    };
    if (o->kind == Kind::EvfImage) {
        if (!o->hasFrame) {
            return call.Done(EDS_ERR_OBJECT_NOTREADY);
        }
        switch (id) {
            case kEdsPropID_Evf_CoordinateSystem:
                return call.Done(put(&o->coord, sizeof(o->coord)));
            case kEdsPropID_Evf_ZoomRect:
                return call.Done(put(&o->zoomRect, sizeof(o->zoomRect)));
            case kEdsPropID_Evf_PowerZoom_CurPosition:
                return call.Done(put(&o->zoomCur, 4));
            case kEdsPropID_Evf_PowerZoom_MaxPosition:
                return call.Done(put(&o->zoomMax, 4));
            case kEdsPropID_Evf_PowerZoom_MinPosition:
                return call.Done(put(&o->zoomMin, 4));
            default:
                return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
        }
    }
    if (o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    auto it = cam.props.find(id);
    if (it == cam.props.end()) {
        return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
    }
    const auto& p = it->second;
    if (p.hidden && cam.model.hiddenRequireEnable && !cam.enabledHidden.contains(id)) {
        return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
    }
    if (p.dataError != 0) {
        return call.Done(p.dataError);
    }
    switch (p.type) {
        case kEdsDataType_String: {
            // The text, its NUL, and nothing past the buffer.
            const std::size_t n = std::min<std::size_t>(p.text.size() + 1, static_cast<std::size_t>(size));
            std::memset(out, 0, n);
            std::memcpy(out, p.text.data(), std::min(p.text.size(), n));
            return call.Done(EDS_ERR_OK);
        }
        case kEdsDataType_Point:
            return call.Done(put(&cam.zoomPosition, sizeof(cam.zoomPosition)));
        case kEdsDataType_Rational: {
            const std::uint32_t rational[2] = {p.value, 1};
            return call.Done(put(rational, sizeof(rational)));
        }
        default:
            return call.Done(put(&p.value, 4));
    }
}

EdsError Simulator::SetPropertyData(EdsRef ref, std::uint32_t id, std::int32_t param, std::int32_t size,
                                    const void* data) {
    std::uint32_t value = 0;
    if (data != nullptr && size >= 4) {
        std::memcpy(&value, data, 4);
    }
    Call call(*state_, "EdsSetPropertyData",
              {{"ref", R(ref)},
               {"prop", id},
               {"param", static_cast<std::uint32_t>(param)},
               {"size", static_cast<std::uint32_t>(size)},
               {"value", value}});
    auto& s = call.S();
    if (data == nullptr && size > 0) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    if (size < 0) {
        return call.Done(EDS_ERR_INVALID_LENGTH);
    }
    auto* o = s.Find(ref);
    if (o == nullptr || o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera, .param = static_cast<std::int32_t>(value), .prop = id);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (id == kEdsPropID_HiddenPropertyEnable) {
        // Accepted with any access code, with or without a session.
        if (size != 4) {
            return call.Done(EDS_ERR_INVALID_LENGTH);
        }
        if (auto code = cam.model.hiddenAccessCodes.find(value);
            code != cam.model.hiddenAccessCodes.end() && code->second != param) {
            return call.Done(EDS_ERR_INVALID_PARAMETER);
        }
        cam.enabledHidden.insert(value);
        return call.Done(EDS_ERR_OK);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    auto it = cam.props.find(id);
    if (it == cam.props.end()) {
        return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
    }
    auto& p = it->second;
    if (p.hidden && cam.model.hiddenRequireEnable && !cam.enabledHidden.contains(id)) {
        return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
    }
    if (p.setError != 0) {
        return call.Done(p.setError);
    }
    if (p.access != 1 && p.access != 2) {
        return call.Done(EDS_ERR_PROTECTION_VIOLATION);
    }
    if (p.type == kEdsDataType_String) {
        if (size > 255) {
            return call.Done(EDS_ERR_INVALID_LENGTH);
        }
        std::string text(static_cast<const char*>(data), static_cast<std::size_t>(size));
        text = text.substr(0, text.find('\0'));
        if (text != p.text) {
            p.text = std::move(text);
            s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id);
        }
        return call.Done(EDS_ERR_OK);
    }
    if (p.type == kEdsDataType_Point) {
        if (size != 8) {
            return call.Done(EDS_ERR_INVALID_LENGTH);
        }
        EdsPoint point;
        std::memcpy(&point, data, sizeof(point));
        const auto& evf = cam.model.evf;
        if (point.x < 0 || point.y < 0 || point.x > evf.coordWidth - evf.zoomRect[2] ||
            point.y > evf.coordHeight - evf.zoomRect[3]) {
            return call.Done(EDS_ERR_INVALID_PARAMETER);
        }
        cam.zoomPosition = point;
        s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id);
        return call.Done(EDS_ERR_OK);
    }
    if (size < 1 || size > 4) {
        return call.Done(EDS_ERR_INVALID_LENGTH);
    }
    value = 0;
    std::memcpy(&value, data, static_cast<std::size_t>(size));
    if (!p.desc.empty() &&
        std::find(p.desc.begin(), p.desc.end(), static_cast<std::int32_t>(value)) == p.desc.end()) {
        return call.Done(cam.model.refusedValueError);
    }
    const auto now = s.clock.NowMs();
    switch (id) {
        case kEdsPropID_Record:
            if (value == kEdsRecord_Start) {
                if (State::PropValue(cam, kEdsPropID_FixedMovie) != 1) {
                    return call.Done(EDS_ERR_DEVICE_INVALID_PARAMETER);
                }
                if (!cam.recording) {
                    cam.recording = true;
                    cam.recordStartMs = now;
                }
            } else if (value == kEdsRecord_Stop && cam.recording) {
                p.value = value;
                s.StopRecording(cam);
                s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id);
                return call.Done(EDS_ERR_OK);
            }
            break;
        case kEdsPropID_Evf_OutputDevice:
            if ((value & kEdsEvfOutputDevice_PC) != 0 && (p.value & kEdsEvfOutputDevice_PC) == 0) {
                cam.pcBitSetMs = now;
                cam.lastFrameMs.reset();
            }
            break;
        default:
            break;
    }
    if (value != p.value) {
        p.value = value;
        s.QueueProperty(cam.index, kEdsPropertyEvent_PropertyChanged, id);
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::GetPropertyDesc(EdsRef ref, std::uint32_t id, EdsPropertyDesc* out) {
    Call call(*state_, "EdsGetPropertyDesc", {{"ref", R(ref)}, {"prop", id}});
    auto& s = call.S();
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    std::memset(out, 0, sizeof(*out));
    auto* o = s.Find(ref);
    if (o == nullptr || o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera, .prop = id);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    auto it = cam.props.find(id);
    if (it == cam.props.end()) {
        return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
    }
    const auto& p = it->second;
    if (p.hidden && cam.model.hiddenRequireEnable && !cam.enabledHidden.contains(id)) {
        return call.Done(EDS_ERR_PROPERTIES_UNAVAILABLE);
    }
    if (p.descError != 0) {
        return call.Done(p.descError);
    }
    out->form = p.form;
    out->access = p.access;
    out->numElements =
        static_cast<std::int32_t>(std::min<std::size_t>(p.desc.size(), EDS_PROPERTY_DESC_VALUES));
    for (int i = 0; i < out->numElements; ++i) {
        out->propDesc[i] = p.desc[static_cast<std::size_t>(i)];
    }
    return call.Done(EDS_ERR_OK);
}

// ---- volumes and items ----------------------------------------------------------

EdsError Simulator::GetVolumeInfo(EdsRef volume, EdsVolumeInfo* out) {
    Call call(*state_, "EdsGetVolumeInfo", {{"ref", R(volume)}});
    auto& s = call.S();
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    std::memset(out, 0, sizeof(*out));
    auto* o = s.Find(volume);
    if (o == nullptr || o->kind != Kind::Volume) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera, .param = o->card);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    const auto& card = cam.cards[o->card];
    if (!card.config.present) {
        out->storageType = kEdsStorageType_Non;
        out->access = kEdsAccess_Error;
        return call.Done(EDS_ERR_OK);
    }
    out->storageType = card.config.storageType;
    out->access = card.config.access;
    out->maxCapacity = card.config.capacityKiB;
    out->freeSpaceInBytes = card.freeKiB;
    CopyText(out->szVolumeLabel, card.config.label);
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::FormatVolume(EdsRef volume) {
    Call call(*state_, "EdsFormatVolume", {{"ref", R(volume)}});
    auto& s = call.S();
    auto* o = s.Find(volume);
    if (o == nullptr || o->kind != Kind::Volume) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera, .param = o->card);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    auto& card = cam.cards[o->card];
    if (!card.config.present) {
        return call.Done(EDS_ERR_DEVICE_NO_DISK);
    }
    if (card.config.access != kEdsAccess_Write && card.config.access != kEdsAccess_ReadWrite) {
        return call.Done(EDS_ERR_FILE_PERMISSION_ERROR);
    }
    std::function<void(SimFolder&)> markRemoved = [&](SimFolder& f) {
        for (auto& file : f.files) {
            file->removed = true;
        }
        for (auto& sub : f.folders) {
            markRemoved(*sub);
        }
    };
    markRemoved(*card.root);
    card.root = std::make_shared<SimFolder>();
    s.FolderAt(card, std::string("DCIM/") + kPictureFolder);
    card.freeKiB = card.config.capacityKiB;
    s.QueueVolumeEvent(cam.index, kEdsObjectEvent_VolumeInfoChanged, o->card);
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::GetDirectoryItemInfo(EdsRef item, EdsDirectoryItemInfo* out) {
    Call call(*state_, "EdsGetDirectoryItemInfo", {{"ref", R(item)}});
    auto& s = call.S();
    if (out == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    std::memset(out, 0, sizeof(*out));
    auto* o = s.Find(item);
    if (o == nullptr || (o->kind != Kind::File && o->kind != Kind::Folder)) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    if (o->kind == Kind::Folder) {
        out->isFolder = 1;
        CopyText(out->szFileName, o->folder->name);
        return call.Done(EDS_ERR_OK);
    }
    out->size = o->file->content.Size();
    out->isFolder = 0;
    CopyText(out->szFileName, o->file->name);
    out->dateTime = o->file->dateTime;
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::DeleteDirectoryItem(EdsRef item) {
    Call call(*state_, "EdsDeleteDirectoryItem", {{"ref", R(item)}});
    auto& s = call.S();
    auto* o = s.Find(item);
    if (o == nullptr || (o->kind != Kind::File && o->kind != Kind::Folder)) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera);
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    if (o->kind == Kind::Folder) {
        return call.Done(EDS_ERR_NOT_SUPPORTED);
    }
    auto file = o->file;
    if (file->card < 0 || file->removed) {
        return call.Done(EDS_ERR_FILE_NOT_FOUND);
    }
    auto& card = cam.cards[file->card];
    if (card.config.access != kEdsAccess_Write && card.config.access != kEdsAccess_ReadWrite) {
        return call.Done(EDS_ERR_FILE_PERMISSION_ERROR);
    }
    s.RemoveFromFolder(*card.root, file.get());
    file->removed = true;
    card.freeKiB = std::min(card.config.capacityKiB, card.freeKiB + (file->content.Size() + 1023) / 1024);
    s.QueueFileEvent(cam.index, kEdsObjectEvent_DirItemRemoved, file, 0);
    return call.Done(EDS_ERR_OK);
}

// ---- downloads ------------------------------------------------------------------

EdsError Simulator::Download(EdsRef item, std::uint64_t size, EdsRef stream) {
    Call call(*state_, "EdsDownload", {{"ref", R(item)}, {"size", size}, {"stream", R(stream)}});
    auto& s = call.S();
    auto* o = s.Find(item);
    auto* st = s.Find(stream);
    if (o == nullptr || o->kind != Kind::File || st == nullptr || st->kind != Kind::Stream) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    auto file = o->file;
    SIM_FAULT(call, .camera = o->camera, .item = file->number);
    o = s.Find(item);
    st = s.Find(stream);
    if (o == nullptr || st == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    auto& cam = s.cameras[file->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    if (file->removed) {
        return call.Done(EDS_ERR_FILE_NOT_FOUND);
    }
    if (file->finished) {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    const std::uint64_t total = file->content.Size();
    if (size > total - file->cursor) {
        return call.Done(EDS_ERR_INVALID_LENGTH);
    }
    // Write in pieces, noting the percentages the progress callback will see.
    std::vector<std::uint32_t> percents;
    const bool progress = st->progress != nullptr;
    const std::uint64_t piece = std::clamp<std::uint64_t>(total / 100, 4096, 1 << 20);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(piece, size)));
    std::uint64_t done = 0;
    std::uint32_t lastPercent = total == 0 ? 100 : static_cast<std::uint32_t>(file->cursor * 100 / total);
    while (done < size) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece, size - done));
        file->content.Read(file->cursor, buffer.data(), n);
        std::size_t written = 0;
        while (written < n) {
            const auto w = ::pwrite(st->fd, buffer.data() + written, n - written,
                                    static_cast<off_t>(st->position + written));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return call.Done(errno == ENOSPC ? EDS_ERR_FILE_DISK_FULL_ERROR : EDS_ERR_STREAM_WRITE_ERROR);
            }
            written += static_cast<std::size_t>(w);
        }
        st->position += n;
        file->cursor += n;
        done += n;
        const auto percent = static_cast<std::uint32_t>(file->cursor * 100 / total);
        if (progress && percent > lastPercent) {
            percents.push_back(percent);
            lastPercent = percent;
        }
    }
    if (progress && percents.empty()) {
        percents.push_back(lastPercent);
    }
    if (progress) {
        auto fn = st->progress;
        auto ctx = st->progressContext;
        call.Unlock();
        std::vector<std::uint32_t> results;
        bool cancelled = false;
        ++tlsCallbackDepth;
        for (auto percent : percents) {
            std::int32_t cancel = 0;
            results.push_back(fn(percent, ctx, &cancel));
            if (cancel != 0) {
                cancelled = true;
                break;
            }
        }
        --tlsCallbackDepth;
        call.Lock();
        for (std::size_t i = 0; i < results.size(); ++i) {
            s.log.Callback(s.clock.NowMs(), "progress", {{"percent", percents[i]}}, results[i]);
        }
        if (cancelled) {
            return call.Done(EDS_ERR_OPERATION_CANCELLED);
        }
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::DownloadCancel(EdsRef item) {
    Call call(*state_, "EdsDownloadCancel", {{"ref", R(item)}});
    auto& s = call.S();
    auto* o = s.Find(item);
    if (o == nullptr || o->kind != Kind::File) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    auto file = o->file;
    SIM_FAULT(call, .camera = o->camera, .item = file->number);
    file->cursor = 0;
    file->awaitingTransfer = false;
    if (file->card < 0) {
        file->finished = true;
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::DownloadComplete(EdsRef item) {
    Call call(*state_, "EdsDownloadComplete", {{"ref", R(item)}});
    auto& s = call.S();
    auto* o = s.Find(item);
    if (o == nullptr || o->kind != Kind::File) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    auto file = o->file;
    SIM_FAULT(call, .camera = o->camera, .item = file->number);
    if (!s.cameras[file->camera].plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (file->cursor != file->content.Size()) {
        return call.Done(EDS_ERR_INCOMPLETE_TRANSFER);
    }
    file->cursor = 0;
    file->awaitingTransfer = false;
    if (file->card < 0) {
        file->finished = true;
    }
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::CreateFileStream(const char* path, std::uint32_t disposition, std::uint32_t access,
                                     EdsRef* outStream) {
    Call call(*state_, "EdsCreateFileStream", {{"disposition", disposition}, {"access", access}});
    auto& s = call.S();
    if (outStream == nullptr || path == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outStream = nullptr;
    SIM_FAULT(call, {});
    if (disposition != kEdsFileCreateDisposition_CreateAlways || access != kEdsAccess_ReadWrite) {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return call.Done(errno == EACCES || errno == EPERM ? EDS_ERR_FILE_PERMISSION_ERROR
                                                           : EDS_ERR_FILE_OPEN_ERROR);
    }
    SimObject st;
    st.kind = Kind::Stream;
    st.fd = fd;
    st.path = path;
    *outStream = reinterpret_cast<EdsRef>(s.NewHandle(std::move(st), nullptr));
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::Seek(EdsRef stream, std::int64_t offset, std::uint32_t origin) {
    Call call(*state_, "EdsSeek", {{"ref", R(stream)}, {"offset", static_cast<std::uint64_t>(offset)}});
    auto& s = call.S();
    auto* st = s.Find(stream);
    if (st == nullptr || st->kind != Kind::Stream) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, {});
    if (origin != kEdsSeek_Begin || offset < 0) {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    st->position = static_cast<std::uint64_t>(offset);
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::SetProgressCallback(EdsRef ref, EdsProgressCallback fn, std::uint32_t option,
                                        void* context) {
    Call call(*state_, "EdsSetProgressCallback", {{"ref", R(ref)}, {"option", option}});
    auto& s = call.S();
    auto* st = s.Find(ref);
    if (st == nullptr || st->kind != Kind::Stream) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, {});
    if (fn != nullptr && option == kEdsProgressOption_Periodically) {
        st->progress = fn;
        st->progressContext = context;
    } else if (fn == nullptr || option == kEdsProgressOption_NoReport) {
        st->progress = nullptr;
        st->progressContext = nullptr;
    } else {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    return call.Done(EDS_ERR_OK);
}

// ---- handlers -------------------------------------------------------------------

namespace {

template <typename Fn>
EdsError SetHandler(Call& call, EdsRef camera, std::uint32_t event, std::uint32_t allCode, int kindMask,
                    Fn apply) {
    auto& s = call.S();
    auto* o = s.Find(camera);
    if (o == nullptr || o->kind != Kind::Camera) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    if (auto fault = call.Fault(SimCallFacts{.camera = o->camera})) {
        return call.Done(*fault);
    }
    if (event != allCode) {
        return call.Done(EDS_ERR_INVALID_PARAMETER);
    }
    auto& cam = s.cameras[o->camera];
    if (!apply(cam.handlers)) {
        s.DropEvents(cam.index, kindMask);
    }
    return call.Done(EDS_ERR_OK);
}

}  // namespace

EdsError Simulator::SetPropertyEventHandler(EdsRef camera, std::uint32_t event, EdsPropertyEventHandler fn,
                                            void* ctx) {
    Call call(*state_, "EdsSetPropertyEventHandler",
              {{"ref", R(camera)}, {"event", event}, {"set", fn != nullptr}});
    return SetHandler(call, camera, event, kEdsPropertyEvent_All, kPropertyEvent, [&](Handlers& h) {
        h.property = fn;
        h.propertyContext = ctx;
        return fn != nullptr;
    });
}

EdsError Simulator::SetObjectEventHandler(EdsRef camera, std::uint32_t event, EdsObjectEventHandler fn,
                                          void* ctx) {
    Call call(*state_, "EdsSetObjectEventHandler",
              {{"ref", R(camera)}, {"event", event}, {"set", fn != nullptr}});
    return SetHandler(call, camera, event, kEdsObjectEvent_All, kObjectEvent, [&](Handlers& h) {
        h.object = fn;
        h.objectContext = ctx;
        return fn != nullptr;
    });
}

EdsError Simulator::SetCameraStateEventHandler(EdsRef camera, std::uint32_t event, EdsStateEventHandler fn,
                                               void* ctx) {
    Call call(*state_, "EdsSetCameraStateEventHandler",
              {{"ref", R(camera)}, {"event", event}, {"set", fn != nullptr}});
    return SetHandler(call, camera, event, kEdsStateEvent_All, kStateEvent, [&](Handlers& h) {
        h.state = fn;
        h.stateContext = ctx;
        return fn != nullptr;
    });
}

// ---- live view ------------------------------------------------------------------

EdsError Simulator::CreateEvfImageRef(EdsRef stream, EdsRef* outImage) {
    Call call(*state_, "EdsCreateEvfImageRef", {{"stream", R(stream)}});
    auto& s = call.S();
    if (outImage == nullptr) {
        return call.Done(EDS_ERR_INVALID_POINTER);
    }
    *outImage = nullptr;
    auto* st = s.Find(stream);
    if (st == nullptr || st->kind != Kind::Stream) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, {});
    ++st->refs;
    SimObject img;
    img.kind = Kind::EvfImage;
    img.stream = reinterpret_cast<std::uintptr_t>(stream);
    *outImage = reinterpret_cast<EdsRef>(s.NewHandle(std::move(img), nullptr));
    return call.Done(EDS_ERR_OK);
}

EdsError Simulator::DownloadEvfImage(EdsRef camera, EdsRef image) {
    Call call(*state_, "EdsDownloadEvfImage", {{"ref", R(camera)}, {"image", R(image)}});
    auto& s = call.S();
    auto* o = s.Find(camera);
    auto* img = s.Find(image);
    if (o == nullptr || o->kind != Kind::Camera || img == nullptr || img->kind != Kind::EvfImage) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    SIM_FAULT(call, .camera = o->camera);
    o = s.Find(camera);
    img = s.Find(image);
    if (o == nullptr || img == nullptr) {
        return call.Done(EDS_ERR_INVALID_HANDLE);
    }
    auto& cam = s.cameras[o->camera];
    if (!cam.plugged) {
        return call.Done(EDS_ERR_COMM_DISCONNECTED);
    }
    if (!cam.sessionOpen) {
        return call.Done(EDS_ERR_SESSION_NOT_OPEN);
    }
    const auto now = s.clock.NowMs();
    const auto& evf = cam.model.evf;
    if (!s.LiveViewOn(cam) || now < cam.pcBitSetMs + evf.warmupMs) {
        return call.Done(EDS_ERR_OBJECT_NOTREADY);
    }
    if (evf.fps > 0 && cam.lastFrameMs &&
        now - *cam.lastFrameMs < static_cast<std::int64_t>(1000 / evf.fps)) {
        return call.Done(EDS_ERR_OBJECT_NOTREADY);
    }
    auto* st = s.Find(reinterpret_cast<EdsRef>(img->stream));
    if (st == nullptr) {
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
        const auto w = ::pwrite(st->fd, jpeg.data() + written, jpeg.size() - written,
                                static_cast<off_t>(st->position + written));
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return call.Done(EDS_ERR_STREAM_WRITE_ERROR);
        }
        written += static_cast<std::size_t>(w);
    }
    st->position += jpeg.size();
    ++cam.frameCounter;
    cam.lastFrameMs = now;
    s.UpdateZoom(cam);
    img->hasFrame = true;
    img->coord = EdsSize{evf.coordWidth, evf.coordHeight};
    img->zoomRect = EdsRect{cam.zoomPosition, EdsSize{evf.zoomRect[2], evf.zoomRect[3]}};
    img->zoomCur = static_cast<std::uint32_t>(cam.zoomPos);
    img->zoomMax = cam.model.powerZoom.max;
    img->zoomMin = cam.model.powerZoom.min;
    return call.Done(EDS_ERR_OK);
}

// ---- controls -------------------------------------------------------------------

EdsError Simulator::LoadScenario(const char* jsonText) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    auto& s = *state_;
    if (s.initialized) {
        return EDS_ERR_INVALID_FN_CALL;
    }
    try {
        s.LoadWorld(jsonText == nullptr ? BuiltInScenario() : ParseScenario(jsonText));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "EDSDK simulator: %s\n", e.what());
        s.lastViolation = e.what();
        return EDS_ERR_INVALID_PARAMETER;
    }
    return EDS_ERR_OK;
}

EdsError Simulator::Control(const char* jsonLine) {
    if (jsonLine == nullptr) {
        return EDS_ERR_INVALID_POINTER;
    }
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (!state_->worldLoaded) {
        state_->LoadWorld(BuiltInScenario());
    }
    return state_->ApplyControlLine(jsonLine);
}

std::uint32_t Simulator::ViolationCount() {
    return state_->violationCount.load();
}

std::uint32_t Simulator::LastViolation(char* buffer, std::uint32_t size) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    const auto& text = state_->lastViolation;
    if (buffer != nullptr && size > 0) {
        const auto n = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<std::uint32_t>(text.size());
}

std::int32_t Simulator::LiveObjectCount() {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return static_cast<std::int32_t>(state_->objects.size());
}

EdsError Simulator::ReadContent(EdsRef item, std::uint64_t offset, void* buffer, std::uint64_t size) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    auto* o = state_->Find(item);
    if (o == nullptr || o->kind != Kind::File) {
        return EDS_ERR_INVALID_HANDLE;
    }
    const auto total = o->file->content.Size();
    if (offset > total || size > total - offset || (buffer == nullptr && size > 0)) {
        return EDS_ERR_INVALID_LENGTH;
    }
    o->file->content.Read(offset, static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(size));
    return EDS_ERR_OK;
}

}  // namespace Lumiq::Sim
