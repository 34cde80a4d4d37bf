/*
 * Loads a scenario into the simulator's state, records contract violations and manages the
 * references behind SDK handles. Handles for cameras, volumes, folders and files are acquired
 * under the address of the thing they stand for, and TargetOf finds that address again when the
 * last reference goes. Unref counts down and hands the object to FreeObject, which reports what
 * the caller left undone and releases what the object owned. ClearObjects does the final sweep at
 * termination.
 */
#include "simulator/SimState.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace Lumiq::Sim {
void SimState::LoadWorld(SimScenario scenario) {
    clock.SetManual(scenario.manualClock);
    faults.Clear();
    // The rules are copied out before the scenario is moved into the world below; after that move
    // its contents can no longer be relied on.
    for (const auto& fault : scenario.faults) {
        faults.Add(fault);
    }
    timelineNext = 0;
    world.Load(std::move(scenario));
}

void SimState::Violation(const std::string& text) {
    violationCount.fetch_add(1);
    lastViolation = text;
    log.Violation(clock.NowMs(), text);
    std::fprintf(stderr, "EDSDK simulator: contract violation: %s\n", text.c_str());
    // Strict mode ends the process at the first violation, so the steps after a call to this
    // method run only when strict is off.
    if (strict) {
        std::fflush(stderr);
        std::abort();
    }
}

std::uintptr_t SimState::CameraHandle(int index) {
    // The key is the camera's address inside the world's list, so that list must not grow or be
    // rebuilt while handles are live.
    return handles.Acquire(SimObjectKind::Camera, &Camera(index), [&] {
        SimObject object;
        object.camera = index;
        return object;
    });
}

std::uintptr_t SimState::VolumeHandle(int camera, int card) {
    return handles.Acquire(SimObjectKind::Volume, &Camera(camera).cards[static_cast<std::size_t>(card)], [&] {
        SimObject object;
        object.camera = camera;
        object.card = card;
        return object;
    });
}

std::uintptr_t SimState::FolderHandle(int camera, int card, const std::shared_ptr<SimFolder>& folder) {
    return handles.Acquire(SimObjectKind::Folder, folder.get(), [&] {
        SimObject object;
        object.camera = camera;
        object.card = card;
        object.folder = folder;
        return object;
    });
}

std::uintptr_t SimState::FileHandle(const std::shared_ptr<SimFile>& file) {
    return handles.Acquire(SimObjectKind::File, file.get(), [&] {
        SimObject object;
        object.camera = file->camera;
        object.card = file->card;
        object.file = file;
        return object;
    });
}

// Must give the same address that the matching handle method passed to Acquire. Streams and live
// view images have no such target and give nullptr.
const void* SimState::TargetOf(const SimObject& object) {
    switch (object.kind) {
        case SimObjectKind::Camera:
            return &Camera(object.camera);
        case SimObjectKind::Volume:
            return &Camera(object.camera).cards[static_cast<std::size_t>(object.card)];
        case SimObjectKind::Folder:
            return object.folder.get();
        case SimObjectKind::File:
            return object.file.get();
        default:
            return nullptr;
    }
}

std::uint32_t SimState::Unref(std::uintptr_t handle) {
    SimObject* object = handles.Find(handle);
    if (object == nullptr) {
        return kEdsRefCount_Invalid;
    }
    // With two references the count falls to 1 and is returned; only the step from 1 to 0 goes on
    // to free the object.
    if (--object->refs > 0) {
        return object->refs;
    }
    // The object leaves the table before it is freed, so its handle is no longer live while
    // FreeObject runs. From here on use the taken copy, not the pointer.
    if (auto taken = handles.Take(handle, TargetOf(*object))) {
        FreeObject(std::move(*taken));
    }
    return 0;
}

void SimState::FreeObject(SimObject object) {
    switch (object.kind) {
        case SimObjectKind::Camera: {
            auto& camera = Camera(object.camera);
            // Looked at before the session is closed, so a pressed button is reported as a fault
            // of the release.
            CheckShutterReleased(camera, "its release");
            if (camera.sessionOpen) {
                Violation(fmt::format("camera {} released with its session open", object.camera));
                CloseCameraSession(camera);
            }
            break;
        }
        case SimObjectKind::File:
            // A negative card marks a file that is not stored on a card. Dropping its handle while
            // the transfer is pending loses the image, and marking it finished ends the wait.
            if (object.file->awaitingTransfer && object.file->card < 0) {
                Violation(
                    fmt::format("transfer item \"{}\" released without EdsDownloadComplete or "
                                "EdsDownloadCancel; the image is dropped",
                                object.file->name));
                object.file->awaitingTransfer = false;
                object.file->finished = true;
            }
            break;
        case SimObjectKind::Stream:
            if (object.fd >= 0) {
                ::close(object.fd);
            }
            break;
        case SimObjectKind::EvfImage:
            // The image holds a reference to its stream, which is given back here and may free the
            // stream in turn.
            Unref(object.stream);
            break;
        default:
            break;
    }
}

void SimState::ClearObjects() {
    // The table is emptied first and FreeObject is not used, so an image does not try to drop a
    // stream that has already been taken. Only file descriptors need closing here.
    for (auto& [handle, object] : handles.TakeAll()) {
        Violation(fmt::format("{} 0x{:X} still holds {} reference(s) at EdsTerminateSDK",
                              SimObjectKindName(object.kind), handle, object.refs));
        if (object.kind == SimObjectKind::Stream && object.fd >= 0) {
            ::close(object.fd);
        }
    }
}

}  // namespace Lumiq::Sim
