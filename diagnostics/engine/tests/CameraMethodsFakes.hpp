#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CanonStateStore.hpp"
#include "camera/testing/FakeCameraServices.hpp"
#include "diagnostics/engine/Services/DiagnosticsCameraState.hpp"
#include "sdk/Canon/EdsdkRunState.hpp"

namespace Lumiqhost::Diagnostics {

// One known camera as a test describes it: its model description and port (absent when none).
struct FakeCamera {
    std::optional<std::string> Model;
    std::optional<std::string> Port;
};

// A camera model without SDK: the real state store and active-camera state over a camera list of fake
// references, whose clears go to the fake session and lifecycle operations. Test thread only.
struct FakeCameraWorld {
    // Stores a new list of `cameras` (list ids count up across calls).
    std::shared_ptr<Canon::State::CameraList> StoreCameras(const std::vector<FakeCamera>& cameras) {
        auto list = std::make_shared<Canon::State::CameraList>(Lumiqhost::Canon::Testing::FakeRef(nextRef_++),
                                                               model.services);
        for (const FakeCamera& camera : cameras) {
            const auto item = list->AddCamera(Lumiqhost::Canon::Testing::FakeRef(nextRef_++));
            item->SetCameraDescription(camera.Model);
            item->SetCameraPort(camera.Port);
        }
        store->SetCameraList(list);
        return list;
    }
    std::shared_ptr<Canon::State::CameraListItem> Camera(std::size_t index) const {
        return (*store->GetCameraList())[index];
    }

    Lumiqhost::Canon::Testing::FakeCameraModel model;
    std::shared_ptr<Canon::EdsdkRunState> runState = std::make_shared<Canon::EdsdkRunState>();
    std::shared_ptr<Canon::State::CanonStateStore> store =
        std::make_shared<Canon::State::CanonStateStore>(model.log.Factory(), runState);
    std::shared_ptr<Services::DiagnosticsCameraState> cameraState =
        std::make_shared<Services::DiagnosticsCameraState>(store);

  private:
    std::uintptr_t nextRef_ = 1;
};

}  // namespace Lumiqhost::Diagnostics
