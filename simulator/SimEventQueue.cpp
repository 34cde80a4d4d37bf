#include "simulator/SimEventQueue.hpp"

#include <algorithm>

namespace Lumiq::Sim {

void SimEventQueue::Push(SimPendingEvent event, std::int64_t dueMs) {
    event.dueMs = dueMs;
    event.seq = nextSeq_++;
    events_.push_back(std::move(event));
}

std::vector<SimPendingEvent> SimEventQueue::TakeDue(std::int64_t nowMs) {
    std::vector<SimPendingEvent> due;
    std::vector<SimPendingEvent> later;
    for (auto& event : events_) {
        (event.dueMs <= nowMs ? due : later).push_back(std::move(event));
    }
    events_ = std::move(later);
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.seq < b.seq;
    });
    return due;
}

void SimEventQueue::Drop(int camera, int kindMask) {
    std::erase_if(events_, [&](const SimPendingEvent& event) {
        return event.camera == camera && (event.kind & kindMask) != 0;
    });
}

std::size_t SimEventQueue::TransferRequests(int camera) const {
    return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](const auto& event) {
        return event.camera == camera && event.kind == kSimObjectEvent &&
               event.code == kEdsObjectEvent_DirItemRequestTransfer;
    }));
}

}  // namespace Lumiq::Sim
