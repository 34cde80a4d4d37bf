// SimState: what a camera does by itself and in answer to calls: sessions, shooting,
// movies, power zoom, auto power-off, plugging and unplugging.
#include <fmt/format.h>

#include <algorithm>

#include "base/text/AsciiCase.hpp"
#include "simulator/SimState.hpp"

namespace Lumiq::Sim {
namespace {

bool IsRawQuality(std::uint32_t code) {
    const std::uint32_t primary = (code >> 16) & 0xFF;
    return primary == 0x63 || primary == 0x64;
}

// Puts `file` into the camera's picture folder on `cardIndex` and takes its space.
void StoreOnCard(SimCamera& camera, int cardIndex, const std::shared_ptr<SimFile>& file) {
    auto& card = camera.cards[static_cast<std::size_t>(cardIndex)];
    file->card = cardIndex;
    SimWorld::PictureFolder(card)->files.push_back(file);
    const std::uint64_t kib = (file->content.Size() + 1023) / 1024;
    card.freeKiB = card.freeKiB > kib ? card.freeKiB - kib : 0;
}

}  // namespace

EdsError SimState::RequireCamera(const SimCamera& camera, SimCameraRule rule) {
    if (rule == SimCameraRule::Any) {
        return EDS_ERR_OK;
    }
    if (!camera.plugged) {
        return EDS_ERR_COMM_DISCONNECTED;
    }
    if (rule == SimCameraRule::SessionOpen && !camera.sessionOpen) {
        return EDS_ERR_SESSION_NOT_OPEN;
    }
    return EDS_ERR_OK;
}

void SimState::CloseCameraSession(SimCamera& camera) {
    camera.sessionOpen = false;
    camera.recording = false;
    if (camera.model.restoreOnClose) {
        if (auto it = camera.props.find(kEdsPropID_SaveTo); it != camera.props.end()) {
            it->second.value = kEdsSaveTo_Camera;
        }
        if (auto it = camera.props.find(kEdsPropID_Evf_OutputDevice); it != camera.props.end()) {
            it->second.value &= ~static_cast<std::uint32_t>(kEdsEvfOutputDevice_PC);
        }
    }
}

void SimState::Unplug(int index) {
    if (!world.HasCamera(index)) {
        return;
    }
    auto& camera = Camera(index);
    if (!camera.plugged) {
        return;
    }
    camera.plugged = false;
    camera.recording = false;
    camera.shutterButton = SimShutterButton::Released;
    events.Drop(index, kSimPropertyEvent | kSimObjectEvent | kSimStateEvent);
    QueueState(index, kEdsStateEvent_Shutdown, 0);
    log.Note(clock.NowMs(), fmt::format("camera {} unplugged", index));
}

void SimState::Plug(int index) {
    if (!world.HasCamera(index)) {
        return;
    }
    auto& camera = Camera(index);
    if (camera.plugged) {
        return;
    }
    camera.plugged = true;
    camera.sessionOpen = false;
    log.Note(clock.NowMs(), fmt::format("camera {} plugged", index));
}

std::uint32_t SimState::SaveTo(const SimCamera& camera) {
    auto value = SimWorld::PropertyValue(camera, kEdsPropID_SaveTo);
    return value == 0 ? static_cast<std::uint32_t>(kEdsSaveTo_Camera) : value;
}

int SimState::CurrentCard(const SimCamera& camera) {
    for (std::size_t i = 0; i < camera.cards.size(); ++i) {
        if (camera.cards[i].config.present) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::size_t SimState::PendingTransfers(int camera) const {
    std::size_t count = events.TransferRequests(camera);
    for (const auto& [handle, object] : handles.Objects()) {
        if (object.kind == SimObjectKind::File && object.file->camera == camera &&
            object.file->awaitingTransfer) {
            ++count;
        }
    }
    return count;
}

EdsError SimState::CanShoot(SimCamera& camera) {
    if (clock.NowMs() < camera.busyUntilMs) {
        return EDS_ERR_DEVICE_BUSY;
    }
    if (PendingTransfers(camera.index) > camera.model.shutter.maxPendingTransfers) {
        return EDS_ERR_DEVICE_BUSY;
    }
    if (SaveTo(camera) & kEdsSaveTo_Camera) {
        const int card = CurrentCard(camera);
        if (card < 0) {
            return EDS_ERR_TAKE_PICTURE_NO_CARD_NG;
        }
        const auto access = camera.cards[static_cast<std::size_t>(card)].config.access;
        if (access != kEdsAccess_Write && access != kEdsAccess_ReadWrite) {
            return EDS_ERR_TAKE_PICTURE_CARD_PROTECT_NG;
        }
    }
    return EDS_ERR_OK;
}

void SimState::Shoot(SimCamera& camera, std::int64_t delayMs) {
    const std::uint32_t quality = SimWorld::PropertyValue(camera, kEdsPropID_ImageQuality);
    std::uint32_t files = (quality & 0xFFFF) == 0xFF0F ? 1 : 2;
    if (auto it = camera.model.filesPerQuality.find(quality); it != camera.model.filesPerQuality.end()) {
        files = std::max<std::uint32_t>(1, it->second);
    }
    const std::uint32_t saveTo = SaveTo(camera);
    const int cardIndex = (saveTo & kEdsSaveTo_Camera) ? CurrentCard(camera) : -1;
    std::uint32_t& numbering =
        cardIndex >= 0 ? camera.cards[static_cast<std::size_t>(cardIndex)].nextNumber : camera.hostNumber;
    const std::uint32_t number = numbering++;
    ++camera.shotCounter;
    camera.busyUntilMs = clock.NowMs() + camera.model.shutter.busyAfterShotMs;
    for (std::uint32_t i = 0; i < files; ++i) {
        const bool raw = files > 1 ? i == 0 : IsRawQuality(quality);
        auto file = world.NewFile(camera);
        const auto& output = raw ? camera.model.raw : camera.model.jpeg;
        file->name = camera.model.shutter.fileName.empty()
                         ? fmt::format("IMG_{:04}{}", number % 10000, Lumiq::Text::ToUpperAscii(output.ext))
                         : camera.model.shutter.fileName;
        file->content = raw ? world.MakeFiller(camera, file->number, file->name, "SIMRAW", output.bytes)
                            : world.MakePicture(camera, file->number, file->name, output);
        if (cardIndex >= 0) {
            StoreOnCard(camera, cardIndex, file);
        }
        if (saveTo & kEdsSaveTo_Host) {
            file->awaitingTransfer = true;
            QueueFileEvent(camera.index, kEdsObjectEvent_DirItemRequestTransfer, file, delayMs);
        } else {
            QueueFileEvent(camera.index, kEdsObjectEvent_DirItemCreated, file, delayMs);
        }
    }
}

void SimState::StopRecording(SimCamera& camera) {
    const auto now = clock.NowMs();
    camera.recording = false;
    const std::uint64_t elapsed =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, now - camera.recordStartMs));
    std::uint64_t size = std::max<std::uint64_t>(camera.model.movie.bytesPerS * elapsed / 1000, 4096);
    size = std::min(size, std::max<std::uint64_t>(camera.model.movie.maxBytes, 1));
    camera.selectOffBusyUntilMs = now + camera.model.movie.selectOffBusyMs;
    const int cardIndex = CurrentCard(camera);
    auto file = world.NewFile(camera);
    std::uint32_t& numbering =
        cardIndex >= 0 ? camera.cards[static_cast<std::size_t>(cardIndex)].nextNumber : camera.hostNumber;
    file->name =
        fmt::format("MVI_{:04}{}", numbering++ % 10000, Lumiq::Text::ToUpperAscii(camera.model.movie.ext));
    file->content = world.MakeFiller(camera, file->number, file->name, "SIMMOVIE", size);
    if (cardIndex >= 0) {
        StoreOnCard(camera, cardIndex, file);
    }
    QueueFileEvent(camera.index, kEdsObjectEvent_DirItemCreated, file, camera.model.movie.finalizeMs);
}

void SimState::UpdateZoom(SimCamera& camera) {
    const auto now = clock.NowMs();
    const auto& powerZoom = camera.model.powerZoom;
    if (camera.zoomDirection != 0) {
        const double speed =
            std::max<std::uint32_t>(1, SimWorld::PropertyValue(camera, kEdsPropID_PowerZoom_Speed));
        camera.zoomPos += camera.zoomDirection * static_cast<double>(powerZoom.unitsPerS) * speed *
                          static_cast<double>(now - camera.zoomUpdatedMs) / 1000.0;
        if (camera.zoomPos <= powerZoom.min || camera.zoomPos >= powerZoom.max) {
            camera.zoomPos = std::clamp<double>(camera.zoomPos, powerZoom.min, powerZoom.max);
            camera.zoomDirection = 0;
        }
    }
    camera.zoomUpdatedMs = now;
}

bool SimState::LiveViewOn(const SimCamera& camera) {
    return SimWorld::PropertyValue(camera, kEdsPropID_Evf_Mode) == 1 &&
           (SimWorld::PropertyValue(camera, kEdsPropID_Evf_OutputDevice) & kEdsEvfOutputDevice_PC) != 0;
}

bool SimState::RemoveFromFolder(SimFolder& folder, const SimFile* file) {
    auto it = std::find_if(folder.files.begin(), folder.files.end(),
                           [&](const auto& candidate) { return candidate.get() == file; });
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

void SimState::ContinueShooting() {
    const auto now = clock.NowMs();
    for (auto& camera : world.Cameras()) {
        const std::int64_t interval = camera.model.shutter.continuousMs;
        if (camera.shutterButton != SimShutterButton::Full || interval == 0 || !camera.plugged ||
            !camera.sessionOpen) {
            continue;
        }
        for (; camera.nextContinuousShotMs <= now; camera.nextContinuousShotMs += interval) {
            if (CanShoot(camera) == EDS_ERR_OK) {
                Shoot(camera, camera.model.shutter.captureMs);
            }
        }
    }
}

void SimState::CheckShutterReleased(SimCamera& camera, std::string_view when) {
    if (camera.shutterButton != SimShutterButton::Released) {
        camera.shutterButton = SimShutterButton::Released;
        Violation(fmt::format("camera {} shutter button still pressed at {}", camera.index, when));
    }
}

void SimState::CheckAutoPowerOff() {
    const auto now = clock.NowMs();
    for (auto& camera : world.Cameras()) {
        if (!camera.model.autoPowerOff || !camera.plugged || !camera.sessionOpen) {
            continue;
        }
        const std::int64_t seconds = SimWorld::PropertyValue(camera, kEdsPropID_AutoPowerOffSetting);
        if (seconds == 0) {
            continue;
        }
        if (!camera.powerOffWarnedMs) {
            if (now - camera.lastCommandMs >= seconds * 1000) {
                camera.powerOffWarnedMs = now;
                QueueState(camera.index, kEdsStateEvent_WillSoonShutDown, 0);
            }
        } else if (now - *camera.powerOffWarnedMs >= camera.model.autoPowerOffGraceMs) {
            log.Note(now, fmt::format("camera {} switched itself off", camera.index));
            Unplug(camera.index);
        }
    }
}

}  // namespace Lumiq::Sim
