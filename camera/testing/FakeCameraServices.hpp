/*
 * Wires real camera model services to a fake lifecycle operation, a fake session operation and a
 * capturing log. Both fakes write to one journal, so a test can read their calls in a single
 * order.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "camera/testing/FakeSdkLifecycleOperation.hpp"
#include "camera/testing/FakeSessionOperation.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/Journal.hpp"

namespace Lumiqhost::Canon::Testing {

using Lumiq::Testing::Journal;

inline EDSDKLib::EdsRef FakeRef(std::uintptr_t value) {
    return reinterpret_cast<EDSDKLib::EdsRef>(value);
}

// A camera model over fake operations, a capturing log and a settable wall clock.
struct FakeCameraModel {
    FakeCameraModel() {
        auto made = std::make_shared<Canon::State::CameraModelServices>(
            *Canon::State::CameraModelServices::Create(lifecycle, session, log.Factory()));
        // The hook looks at `clock` on every call, so a test may set or change it after
        // construction. It holds `this`: `services` must not ask for the time once this model is
        // destroyed.
        made->UnixTimeMilliseconds = [this] {
            return clock ? clock() : Canon::State::CameraModelServices::SystemUnixTimeMilliseconds();
        };
        services = made;
    }

    Lumiq::Testing::CapturedLog log;
    // Declared before the two fakes because their initializers copy this pointer.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeSdkLifecycleOperation> lifecycle =
        std::make_shared<FakeSdkLifecycleOperation>(journal);
    std::shared_ptr<FakeSessionOperation> session = std::make_shared<FakeSessionOperation>(journal);
    std::function<std::int64_t()> clock;
    std::shared_ptr<const Canon::State::CameraModelServices> services;
};

}  // namespace Lumiqhost::Canon::Testing
