#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>

#include "edsdk/EDSDK.h"
#include "simulator/SimCallLog.hpp"
#include "simulator/SimFaults.hpp"
#include "simulator/SimState.hpp"

namespace Lumiq::Sim {

// The log value of a handle.
inline std::uint64_t HandleValue(EdsRef ref) {
    return reinterpret_cast<std::uintptr_t>(ref);
}

// Copies a text into a fixed name field of an SDK structure, cut to fit with its NUL.
inline void CopyName(char* field, const std::string& text) {
    std::memset(field, 0, EDS_MAX_NAME);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the field is zeroed and its last byte stays 0
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), EDS_MAX_NAME - 1));
}

// An object a call holds across its fault step: the handle, and the caller's pointer to
// the object, which the fault step refreshes.
struct SimHeldObject {
    EdsRef ref;
    SimObject** object;
};

// The frame of one entry-point call, made first thing by every entry point on the calling
// thread: it checks the calling contract (no call from inside a callback, no calls
// overlapping from two threads, the SDK initialised), holds the simulator's lock for the
// call, runs the fault step, and writes the call to the call log when the call is done.
//
// The lock is released only by the fault step (for a delay or a hang) and around
// callbacks (RunCallbacks); other threads may then change anything, so pointers into the
// state are looked up again afterwards. Throws nothing of its own.
class SimCallFrame {
  public:
    SimCallFrame(SimState& state, const char* fn, SimCallLog::Args args = {}, bool needsInit = true);
    ~SimCallFrame();
    SimCallFrame(const SimCallFrame&) = delete;
    SimCallFrame& operator=(const SimCallFrame&) = delete;

    SimState& State() { return state_; }
    // The entry point's name ("EdsRelease").
    const char* Name() const { return fn_; }

    // Logs the call with its result and gives the result back.
    template <typename T>
    T Done(T result) {
        state_.log.Call(state_.clock.NowMs(), fn_, args_, result);
        return result;
    }

    // The live object behind a handle the caller passed in, or null. A handle that was issued
    // and has been released is a contract violation (a use after release; the real SDK may
    // crash), then the call goes on as for any handle that is not live.
    SimObject* Find(EdsRef ref);

    // Applies the fault rules to this call: waits and hangs happen here, with the lock
    // released, then the rule's unplug. Afterwards every held object is looked up again,
    // since another thread may have released it meanwhile. Gives the answer when the call
    // ends here: the rule's error, or EDS_ERR_INVALID_HANDLE for a held object now gone.
    std::optional<std::uint32_t> FaultStep(SimCallFacts facts,
                                           std::initializer_list<SimHeldObject> held = {});
    // The start of a call on a camera handle: the camera behind `ref` (else
    // EDS_ERR_INVALID_HANDLE), the fault step with `facts` (the camera filled in) holding it,
    // then SimState::RequireCamera under `rule`. Gives the answer when the call ends here;
    // sets `camera` otherwise.
    std::optional<std::uint32_t> EnterCameraCall(EdsRef ref, SimCallFacts facts, SimCameraRule rule,
                                                 SimCamera*& camera);
    // The same for a call on an object of one of `kinds` (for a volume, the facts carry its
    // card index as `param`); sets `object` and its `camera`.
    std::optional<std::uint32_t> EnterObjectCall(EdsRef ref, std::initializer_list<SimObjectKind> kinds,
                                                 SimCallFacts facts, SimCameraRule rule, SimObject*& object,
                                                 SimCamera*& camera);
    // What the firing rules add to an EdsRetain or EdsRelease count.
    std::uint32_t AddCount() const { return addCount_; }

    // Runs `callbacks` with the lock released, marked as inside a callback (calls made from
    // there are violations).
    template <typename Fn>
    void RunCallbacks(Fn&& callbacks) {
        lock_.unlock();
        ++callbackDepth_;
        callbacks();
        --callbackDepth_;
        lock_.lock();
    }

  private:
    void ReportUnlocked(const std::string& text);

    static thread_local int callbackDepth_;

    SimState& state_;
    const char* fn_;
    SimCallLog::Args args_;
    std::unique_lock<std::mutex> lock_;
    std::uint32_t addCount_ = 0;
};

}  // namespace Lumiq::Sim
