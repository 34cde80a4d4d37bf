#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "simulator/SimCamera.hpp"
#include "simulator/SimHandleTable.hpp"

namespace Lumiq::Sim {

// The three kinds of camera event, as bits (a mask selects several).
enum SimEventKind : int { kSimPropertyEvent = 1, kSimObjectEvent = 2, kSimStateEvent = 4 };

// One event waiting for its due time.
struct SimPendingEvent {
    std::int64_t dueMs = 0;
    std::uint64_t seq = 0;
    int camera = 0;
    int kind = kSimPropertyEvent;
    std::uint32_t code = 0;
    std::uint32_t prop = 0;
    std::uint32_t param = 0;
    // Object events: what the reference points at.
    SimObjectKind targetKind = SimObjectKind::File;
    int card = -1;
    std::shared_ptr<SimFolder> folder;
    std::shared_ptr<SimFile> file;
    bool nullRef = false;
};

// The events queued for delivery inside EdsGetEvent, in due-time order (queueing order
// among equal times). Not thread-safe: the simulator's lock guards it.
class SimEventQueue {
  public:
    void Push(SimPendingEvent event, std::int64_t dueMs);
    // Takes out the events due at `nowMs`, in delivery order.
    std::vector<SimPendingEvent> TakeDue(std::int64_t nowMs);
    // Drops the queued events of `camera` whose kind is in `kindMask`.
    void Drop(int camera, int kindMask);
    void Clear() { events_.clear(); }
    // Queued transfer requests (0x208) of `camera`.
    std::size_t TransferRequests(int camera) const;

  private:
    std::vector<SimPendingEvent> events_;
    std::uint64_t nextSeq_ = 1;
};

}  // namespace Lumiq::Sim
