#pragma once

#include <memory>

#include "camera/Canon/State/CameraListItem.hpp"

namespace Lumiqhost::Infrastructure::Command::Validation::Context {

// What a validated command may work with, one type per step of the validation chain. Immutable values
// with value equality; each belongs to the command that asked. The camera item is shared with the
// camera model, so it stays valid if a rescan replaces the list while the command runs.

// The SDK has been initialised.
struct SdkContext {
    bool operator==(const SdkContext&) const = default;
};

// The request names a camera of the current camera list.
struct CameraContext {
    std::shared_ptr<Canon::State::CameraListItem> Camera;
    bool operator==(const CameraContext&) const = default;
};

// That camera's session is open.
struct OpenedCameraContext {
    std::shared_ptr<Canon::State::CameraListItem> Camera;
    bool operator==(const OpenedCameraContext&) const = default;
};

// That camera is open and not invalidated.
struct ValidOpenedCameraContext {
    std::shared_ptr<Canon::State::CameraListItem> Camera;
    bool operator==(const ValidOpenedCameraContext&) const = default;
};

}  // namespace Lumiqhost::Infrastructure::Command::Validation::Context
