#pragma once

#include <memory>

#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "protocol/common/CameraInfo.hpp"
#include "protocol/common/CameraInfoList.hpp"

namespace Lumiqhost::Command {

// The CameraInfo member of the answers that describe a camera list: one read-only description per item,
// in the list's order, from one snapshot of its items. Stateless; safe from any thread; throws only what
// allocating throws.
struct CameraInfoListMapping {
    static std::shared_ptr<const LumiqServerApi::Common::CameraInfoList> Describe(
        const Canon::State::CameraList& list) {
        auto infos = std::make_shared<LumiqServerApi::Common::CameraInfoList>();
        for (const auto& item : *list.Items()) {
            infos->push_back(std::make_shared<const LumiqServerApi::Common::CameraInfo>(
                Canon::State::CameraListItemExtensions::ToReadonlyCameraInfo(*item)));
        }
        return infos;
    }
};

}  // namespace Lumiqhost::Command
