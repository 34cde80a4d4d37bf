#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "camera/Canon/State/CameraListItemExtensions.hpp"
#include "camera/Canon/State/CameraModelServices.hpp"
#include "testing/CapturedLog.hpp"
#include "testing/Journal.hpp"

namespace Lumiqhost::Canon::Testing {

using Lumiq::Testing::Journal;

inline EDSDKLib::EdsRef FakeRef(std::uintptr_t value) {
    return reinterpret_cast<EDSDKLib::EdsRef>(value);
}

// Records releases as "release <resource name>"; `onRelease` may throw or wait. Only the release is
// used by the model; the other members fail the test.
class FakeLifecycle final : public Canon::Operations::ICanonSdkLifecycleOperation {
  public:
    explicit FakeLifecycle(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

    Canon::CanonOperationResult<> EdsInitializeSdkAsync(const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the model");
    }
    Canon::CanonOperationResult<> EdsTerminateSdkAsync(const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the model");
    }
    Canon::CanonOperationResult<std::uint32_t> ReleaseResourceAsync(
        EDSDKLib::EdsRef reference, std::string_view resourceName,
        const Lumiq::Coord::CancellationToken& token, bool zeroRequired) override {
        if (onRelease) {
            onRelease(reference, token);
        }
        journal_->Add("release " + std::string(resourceName) + (zeroRequired ? "" : " (zero not required)"));
        std::lock_guard lock(mutex_);
        released_.push_back(reference);
        return Canon::CanonOperationResult<std::uint32_t>(true, "ReleaseResource OK", 0, 0U);
    }
    Canon::CanonOperationResult<std::uint32_t> DiscardObjectEventRefAsync(
        EDSDKLib::EdsRef, std::uint32_t, const Lumiq::Coord::CancellationToken&) override {
        throw std::logic_error("not used by the model");
    }

    std::vector<EDSDKLib::EdsRef> Released() const {
        std::lock_guard lock(mutex_);
        return released_;
    }

    std::function<void(EDSDKLib::EdsRef, const Lumiq::Coord::CancellationToken&)> onRelease;

  private:
    std::shared_ptr<Journal> journal_;
    mutable std::mutex mutex_;
    std::vector<EDSDKLib::EdsRef> released_;
};

// Records "close <CameraId>", "open+close <CameraId>" and "extend <CameraId>"; `onClose` may throw or wait;
// `closeResult` is what a close answers.
class FakeSession final : public Canon::Operations::ICanonSessionOperation {
  public:
    explicit FakeSession(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

    Canon::CanonOperationResult<> CloseCameraAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken&) override {
        if (onClose) {
            onClose();
        }
        journal_->Add("close " + std::to_string(camera->CameraId()));
        return closeResult;
    }
    void OpenAndImmediatelyCloseCameraAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                            const Lumiq::Coord::CancellationToken&) override {
        journal_->Add("open+close " + std::to_string(camera->CameraId()));
        camera->SetCameraState(Canon::State::CameraListItem::CameraStateType::Closed);
    }
    Canon::CanonOperationResult<> ExtendCameraShutDownTimerAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken&) override {
        journal_->Add("extend " + std::to_string(camera->CameraId()));
        return extendResult;
    }

    // The open and the session services are not used by the camera model; each call is journaled and
    // fails.
    Canon::CanonOperationResult<> OpenCameraAsync(const std::shared_ptr<Canon::ICanonEventHandlers>&,
                                                  const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                                  const Lumiq::Coord::CancellationToken&) override {
        return Unused("open", camera);
    }
    Canon::CanonOperationResult<EDSDKLib::EdsSaveTo> GetSaveToAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken&) override {
        Unused("get-save-to", camera);
        return Canon::CanonOperationResult<EDSDKLib::EdsSaveTo>(false, "", 0, EDSDKLib::EdsSaveTo::Camera);
    }
    Canon::CanonOperationResult<> SetSaveToAsync(const std::shared_ptr<Canon::State::CameraListItem>& camera,
                                                 EDSDKLib::EdsSaveTo,
                                                 const Lumiq::Coord::CancellationToken&) override {
        return Unused("set-save-to", camera);
    }
    Canon::CanonOperationResult<> SetUnlimitedHostCapacityAsync(
        const std::shared_ptr<Canon::State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken&) override {
        return Unused("set-capacity", camera);
    }

    std::function<void()> onClose;
    Canon::CanonOperationResult<> closeResult{true, "EdsCloseSession OK", 0};
    Canon::CanonOperationResult<> extendResult{true, "EdsSendCommand(ExtendShutDownTimer) OK", 0};

  private:
    Canon::CanonOperationResult<> Unused(const std::string& call,
                                         const std::shared_ptr<Canon::State::CameraListItem>& camera) {
        journal_->Add(call + " " + std::to_string(camera->CameraId()));
        return Canon::CanonOperationResult<>::CreateFailed("not faked", 0);
    }

    std::shared_ptr<Journal> journal_;
};

// A camera model over fake operations, a capturing log and a settable wall clock.
struct FakeCameraModel {
    FakeCameraModel() {
        auto made = std::make_shared<Canon::State::CameraModelServices>(
            *Canon::State::CameraModelServices::Create(lifecycle, session, log.Factory()));
        made->UnixTimeMilliseconds = [this] {
            return clock ? clock() : Canon::State::CameraModelServices::SystemUnixTimeMilliseconds();
        };
        services = made;
    }

    Lumiq::Testing::CapturedLog log;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>(journal);
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>(journal);
    std::function<std::int64_t()> clock;
    std::shared_ptr<const Canon::State::CameraModelServices> services;
};

}  // namespace Lumiqhost::Canon::Testing
