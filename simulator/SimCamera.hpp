#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "edsdk/EDSDK.h"
#include "simulator/SimContent.hpp"
#include "simulator/SimScenario.hpp"

namespace Lumiq::Sim {

// The folder new pictures and movies go to, under DCIM on every card.
inline constexpr const char* kPictureFolder = "100SIMCM";

// One file on a card, or a transfer-only item (card -1).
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

enum class SimShutterButton { Released, Half, Full };

// The handlers registered for one camera (SDK-side state).
struct SimEventHandlers {
    EdsPropertyEventHandler property = nullptr;
    void* propertyContext = nullptr;
    EdsObjectEventHandler object = nullptr;
    void* objectContext = nullptr;
    EdsStateEventHandler state = nullptr;
    void* stateContext = nullptr;
};

// One simulated camera: its physical state (settings, cards, connection), which lasts for
// the whole process, its SDK-side state (session, handlers), reset at initialise and
// terminate, and the timers of its behaviour. Plain data, guarded by the simulator's lock.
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
    SimEventHandlers handlers;
    // Behaviour.
    std::int64_t busyUntilMs = 0;
    // The shutter button: released, half or fully pressed (by the last accepted press command).
    SimShutterButton shutterButton = SimShutterButton::Released;
    std::int64_t nextContinuousShotMs = 0;  // while fully pressed with continuous shooting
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

}  // namespace Lumiq::Sim
