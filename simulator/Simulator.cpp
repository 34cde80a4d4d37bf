// The one simulator instance and the test and tool controls of EdsSimControl.h. The SDK
// entry points are in Sim*Calls.cpp, by family.
#include "simulator/Simulator.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "simulator/SimState.hpp"

namespace Lumiq::Sim {

// Holds the process's single state object and the controls that act on it: loading a world,
// applying one control line, reading back violations, live handles and file bytes. Calls that
// touch the world, the handles or the violation text hold the state's mutex until they return,
// while the two counters are read without it. A scenario is refused once the SDK is initialized; a
// control line loads the built-in one when no world exists.
Simulator& Simulator::Instance() {
    static Simulator* instance = new Simulator();
    return *instance;
}

Simulator::Simulator() : state_(std::make_unique<SimState>()) {}
// Defined here, where SimState is complete: the header only forward-declares it, and unique_ptr
// needs the full type to delete it.
Simulator::~Simulator() = default;

// ---- controls -------------------------------------------------------------------

EdsError Simulator::LoadScenario(const char* jsonText) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    auto& state = *state_;
    if (state.initialized) {
        return EDS_ERR_INVALID_FN_CALL;
    }
    try {
        // A null text picks the built-in scenario. Parsing ends before LoadWorld is called, so a
        // text that fails to parse leaves the current world in place.
        state.LoadWorld(jsonText == nullptr ? BuiltInScenario() : ParseScenario(jsonText));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "EDSDK simulator: %s\n", e.what());
        state.lastViolation = e.what();
        return EDS_ERR_INVALID_PARAMETER;
    }
    return EDS_ERR_OK;
}

EdsError Simulator::Control(const char* jsonLine) {
    if (jsonLine == nullptr) {
        return EDS_ERR_INVALID_POINTER;
    }
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (!state_->world.IsLoaded()) {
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
        // One byte is kept for the NUL: with 20 characters and a size of 8, 7 are copied and 20 is
        // returned.
        const auto n = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<std::uint32_t>(text.size());
}

std::int32_t Simulator::LiveObjectCount() {
    std::lock_guard<std::mutex> guard(state_->mutex);
    return static_cast<std::int32_t>(state_->handles.Size());
}

std::int32_t Simulator::HeldCallCount() {
    return state_->heldCalls.load();
}

EdsError Simulator::ReadContent(EdsRef item, std::uint64_t offset, void* buffer, std::uint64_t size) {
    std::lock_guard<std::mutex> guard(state_->mutex);
    auto* object = state_->handles.Find(item);
    if (object == nullptr || object->kind != SimObjectKind::File) {
        return EDS_ERR_INVALID_HANDLE;
    }
    const auto total = object->file->content.Size();
    // The offset is compared first so that the subtraction cannot wrap: of 100 bytes, offset 90
    // with size 20 is refused (20 > 10).
    if (offset > total || size > total - offset || (buffer == nullptr && size > 0)) {
        return EDS_ERR_INVALID_LENGTH;
    }
    object->file->content.Read(offset, static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(size));
    return EDS_ERR_OK;
}

}  // namespace Lumiq::Sim
