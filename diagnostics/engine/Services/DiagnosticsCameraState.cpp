/*
 * Resolves the stored index against the camera list the store holds at the time of the call. Each
 * query fetches the list once and works on that copy of the pointer, so a list replaced meanwhile
 * affects only later calls.
 */
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"

#include <utility>

#include "camera/Canon/State/CameraList.hpp"
#include "diagnostics/engine/Services/ActiveCameraRequirement.hpp"

namespace Lumiqhost::Diagnostics::Services {

DiagnosticsCameraState::DiagnosticsCameraState(std::shared_ptr<Canon::State::ICanonStateStore> stateStore)
    : stateStore_(std::move(stateStore)) {}

std::shared_ptr<Canon::State::CameraListItem> DiagnosticsCameraState::GetActiveCamera() const {
    const auto list = stateStore_->GetCameraList();
    if (!list) {
        return nullptr;
    }
    // Loaded once, so the range checks and the subscript use the same value even if another thread
    // selects a camera in between.
    const std::int32_t index = ActiveCameraIndex();
    if (index < 0) {
        return nullptr;
    }
    const auto items = list->Items();
    // The negative case is already gone, so the cast cannot wrap. With two entries, index 1 passes
    // and 2 gives none.
    if (static_cast<std::size_t>(index) >= items->size()) {
        return nullptr;
    }
    auto item = (*items)[static_cast<std::size_t>(index)];
    if (!item || item->Invalidated()) {
        return nullptr;
    }
    return item;
}

std::int32_t DiagnosticsCameraState::GetCameraCount() const {
    const auto list = stateStore_->GetCameraList();
    return list ? static_cast<std::int32_t>(list->Count()) : 0;
}

std::vector<Contracts::Results::Common::DiagnosticsCameraInfo> DiagnosticsCameraState::GetCameraInfoList()
    const {
    std::vector<Contracts::Results::Common::DiagnosticsCameraInfo> infos;
    const auto list = stateStore_->GetCameraList();
    if (!list) {
        return infos;
    }
    const auto items = list->Items();
    infos.reserve(items->size());
    for (const auto& item : *items) {
        // The number shown is the camera's own CameraId, not a counter of this loop.
        infos.push_back(ActiveCameraRequirement::ToCameraInfo(item->CameraId(), *item));
    }
    return infos;
}

}  // namespace Lumiqhost::Diagnostics::Services
