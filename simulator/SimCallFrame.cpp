#include "simulator/SimCallFrame.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace Lumiq::Sim {

thread_local int SimCallFrame::callbackDepth_ = 0;

SimCallFrame::SimCallFrame(SimState& state, const char* fn, SimCallLog::Args args, bool needsInit)
    : state_(state), fn_(fn), args_(std::move(args)) {
    if (callbackDepth_ > 0) {
        ReportUnlocked(fmt::format("{} called from inside a callback", fn));
    }
    const auto self = static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    if (state_.activeCalls.fetch_add(1) > 0 && state_.activeThread.load() != self && callbackDepth_ == 0) {
        ReportUnlocked(fmt::format("{} overlaps a call running on another thread", fn));
    }
    state_.activeThread.store(self);
    lock_ = std::unique_lock<std::mutex>(state_.mutex);
    if (needsInit && !state_.initialized) {
        state_.Violation(fmt::format("{} called while the SDK is not initialised", fn));
    }
}

SimCallFrame::~SimCallFrame() {
    state_.activeCalls.fetch_sub(1);
}

SimObject* SimCallFrame::Find(EdsRef ref) {
    SimObject* object = state_.handles.Find(ref);
    if (object == nullptr && state_.handles.WasReleased(HandleValue(ref))) {
        state_.Violation(fmt::format("{} given handle 0x{:X}, which was released", fn_, HandleValue(ref)));
    }
    return object;
}

std::optional<std::uint32_t> SimCallFrame::FaultStep(SimCallFacts facts,
                                                     std::initializer_list<SimHeldObject> held) {
    facts.fn = fn_;
    auto action = state_.faults.Match(facts);
    addCount_ = action.addCount;
    if (action.delayMs > 0 || action.hang) {
        state_.heldCalls.fetch_add(1);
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
        // Counted down only once the lock is back: whatever a thread saw happen while the
        // count was up came before this call goes on.
        state_.heldCalls.fetch_sub(1);
    }
    if (action.unplug && action.unplugCamera) {
        state_.Unplug(*action.unplugCamera);
    }
    bool gone = false;
    for (const auto& object : held) {
        *object.object = state_.handles.Find(object.ref);
        gone = gone || *object.object == nullptr;
    }
    if (action.error) {
        return action.error;
    }
    if (gone) {
        return EDS_ERR_INVALID_HANDLE;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> SimCallFrame::EnterCameraCall(EdsRef ref, SimCallFacts facts, SimCameraRule rule,
                                                           SimCamera*& camera) {
    SimObject* object = nullptr;
    return EnterObjectCall(ref, {SimObjectKind::Camera}, facts, rule, object, camera);
}

std::optional<std::uint32_t> SimCallFrame::EnterObjectCall(EdsRef ref,
                                                           std::initializer_list<SimObjectKind> kinds,
                                                           SimCallFacts facts, SimCameraRule rule,
                                                           SimObject*& object, SimCamera*& camera) {
    object = Find(ref);
    if (object == nullptr || std::find(kinds.begin(), kinds.end(), object->kind) == kinds.end()) {
        return EDS_ERR_INVALID_HANDLE;
    }
    facts.camera = object->camera;
    if (object->kind == SimObjectKind::Volume) {
        facts.param = object->card;
    }
    if (auto answer = FaultStep(facts, {{ref, &object}})) {
        return answer;
    }
    camera = &state_.Camera(object->camera);
    if (auto refusal = SimState::RequireCamera(*camera, rule)) {
        return refusal;
    }
    return std::nullopt;
}

void SimCallFrame::ReportUnlocked(const std::string& text) {
    std::lock_guard<std::mutex> guard(state_.mutex);
    state_.Violation(text);
}

}  // namespace Lumiq::Sim
