#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edsdk/EDSDK.h"
#include "simulator/SimCamera.hpp"

namespace Lumiq::Sim {

enum class SimObjectKind { CameraList, Camera, Volume, Folder, File, Stream, EvfImage };

// "camera list", "volume", ...: the kind as violation texts name it.
const char* SimObjectKindName(SimObjectKind kind);

// One SDK object behind a handle, with its reference count.
struct SimObject {
    SimObjectKind kind = SimObjectKind::Camera;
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

// The live SDK objects by handle. Handles are counter-based values, never reused and never
// dereferenced; an object that stands for a persistent thing (camera, volume, folder, file)
// is found again by that thing while it is live, so it keeps its handle value.
//
// Not thread-safe: the simulator's lock guards it. A pointer it gives stays valid until the
// object is taken out or the table cleared; callers look objects up again after anything
// that lets other threads in. It frees nothing itself: what freeing an object means is the
// caller's (SimState::FreeObject).
class SimHandleTable {
  public:
    // Adds `object` under a new handle; `target` (may be null) is the persistent thing it stands for.
    std::uintptr_t Add(SimObject object, const void* target);
    // The handle of `target`'s live object with one more reference, or a new object from `make`
    // with one reference.
    std::uintptr_t Acquire(SimObjectKind kind, const void* target, const std::function<SimObject()>& make);
    SimObject* Find(EdsRef ref);
    SimObject* Find(std::uintptr_t handle);
    // Whether `handle` was issued by this table and is no longer live (a stale handle; 0 and
    // values never issued are not).
    bool WasReleased(std::uintptr_t handle) const;
    // Takes the object out of the table (its handle is stale from now on).
    std::optional<SimObject> Take(std::uintptr_t handle, const void* target);
    // Takes every object out.
    std::map<std::uintptr_t, SimObject> TakeAll();
    std::size_t Size() const { return objects_.size(); }
    const std::map<std::uintptr_t, SimObject>& Objects() const { return objects_; }

  private:
    std::map<std::uintptr_t, SimObject> objects_;
    std::map<std::pair<int, const void*>, std::uintptr_t> byTarget_;
    static constexpr std::uintptr_t kFirstHandle = 0x10000;
    static constexpr std::uintptr_t kHandleStep = 0x10;
    std::uintptr_t nextHandle_ = kFirstHandle;
};

}  // namespace Lumiq::Sim
