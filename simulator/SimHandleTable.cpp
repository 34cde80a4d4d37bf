#include "simulator/SimHandleTable.hpp"

namespace Lumiq::Sim {

const char* SimObjectKindName(SimObjectKind kind) {
    switch (kind) {
        case SimObjectKind::CameraList:
            return "camera list";
        case SimObjectKind::Camera:
            return "camera";
        case SimObjectKind::Volume:
            return "volume";
        case SimObjectKind::Folder:
            return "folder";
        case SimObjectKind::File:
            return "directory item";
        case SimObjectKind::Stream:
            return "stream";
        case SimObjectKind::EvfImage:
            return "live-view image";
    }
    return "object";
}

std::uintptr_t SimHandleTable::Add(SimObject object, const void* target) {
    const std::uintptr_t handle = nextHandle_;
    nextHandle_ += kHandleStep;
    if (target != nullptr) {
        byTarget_[{static_cast<int>(object.kind), target}] = handle;
    }
    objects_.emplace(handle, std::move(object));
    return handle;
}

std::uintptr_t SimHandleTable::Acquire(SimObjectKind kind, const void* target,
                                       const std::function<SimObject()>& make) {
    auto it = byTarget_.find({static_cast<int>(kind), target});
    if (it != byTarget_.end()) {
        auto live = objects_.find(it->second);
        if (live != objects_.end()) {
            ++live->second.refs;
            return it->second;
        }
        byTarget_.erase(it);
    }
    SimObject object = make();
    object.kind = kind;
    object.refs = 1;
    return Add(std::move(object), target);
}

SimObject* SimHandleTable::Find(EdsRef ref) {
    return Find(reinterpret_cast<std::uintptr_t>(ref));
}

SimObject* SimHandleTable::Find(std::uintptr_t handle) {
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : &it->second;
}

bool SimHandleTable::WasReleased(std::uintptr_t handle) const {
    return handle >= kFirstHandle && handle < nextHandle_ && (handle - kFirstHandle) % kHandleStep == 0 &&
           objects_.find(handle) == objects_.end();
}

std::optional<SimObject> SimHandleTable::Take(std::uintptr_t handle, const void* target) {
    auto it = objects_.find(handle);
    if (it == objects_.end()) {
        return std::nullopt;
    }
    SimObject object = std::move(it->second);
    objects_.erase(it);
    if (target != nullptr) {
        byTarget_.erase({static_cast<int>(object.kind), target});
    }
    return object;
}

std::map<std::uintptr_t, SimObject> SimHandleTable::TakeAll() {
    byTarget_.clear();
    return std::exchange(objects_, {});
}

}  // namespace Lumiq::Sim
