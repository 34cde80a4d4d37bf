#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "camera/Canon/Operations/ICanonSessionOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "testing/Journal.hpp"

namespace Lumiqhost::Canon::Testing {

// A session operation each test shapes: a call whose hook is set is answered by the hook alone. Without
// hooks, a close runs `onClose` (which may throw or wait), is journaled "close <CameraId>" and answers
// `closeResult`; an open-and-close is journaled "open+close <CameraId>" and leaves the camera Closed; a
// keep-alive is journaled "extend <CameraId>" and answers `extendResult`; an open, a save-target read or
// write and the capacity call are journaled "open", "get-save-to", "set-save-to", "set-capacity" with the
// CameraId and fail "not faked". Lines are journaled only when the fake has a journal. Hooks and answers
// are set before the calls start; the calls may come from any thread.
class FakeSessionOperation final : public Operations::ICanonSessionOperation {
  public:
    using Camera = std::shared_ptr<State::CameraListItem>;
    using Token = Lumiq::Coord::CancellationToken;
    using Hook = std::function<CanonOperationResult<>(const Camera&, const Token&)>;

    explicit FakeSessionOperation(std::shared_ptr<Lumiq::Testing::Journal> journal = nullptr)
        : journal_(std::move(journal)) {}

    CanonOperationResult<> OpenCameraAsync(const std::shared_ptr<ICanonEventHandlers>&, const Camera& camera,
                                           const Token& token) override {
        return open ? open(camera, token) : Unused("open", camera);
    }
    CanonOperationResult<> CloseCameraAsync(const Camera& camera, const Token& token) override {
        if (close) {
            return close(camera, token);
        }
        if (onClose) {
            onClose();
        }
        Add("close", camera);
        return closeResult;
    }
    void OpenAndImmediatelyCloseCameraAsync(const Camera& camera, const Token& token) override {
        if (openAndClose) {
            openAndClose(camera, token);
            return;
        }
        Add("open+close", camera);
        camera->SetCameraState(State::CameraListItem::CameraStateType::Closed);
    }
    CanonOperationResult<EDSDKLib::EdsSaveTo> GetSaveToAsync(const Camera& camera,
                                                             const Token& token) override {
        if (getSaveTo) {
            return getSaveTo(camera, token);
        }
        Unused("get-save-to", camera);
        return CanonOperationResult<EDSDKLib::EdsSaveTo>(false, "", 0, EDSDKLib::EdsSaveTo::Camera);
    }
    CanonOperationResult<> SetSaveToAsync(const Camera& camera, EDSDKLib::EdsSaveTo value,
                                          const Token& token) override {
        return setSaveTo ? setSaveTo(camera, value, token) : Unused("set-save-to", camera);
    }
    CanonOperationResult<> SetUnlimitedHostCapacityAsync(const Camera& camera, const Token& token) override {
        return setCapacity ? setCapacity(camera, token) : Unused("set-capacity", camera);
    }
    CanonOperationResult<> ExtendCameraShutDownTimerAsync(const Camera& camera, const Token& token) override {
        if (extend) {
            return extend(camera, token);
        }
        Add("extend", camera);
        return extendResult;
    }

    Hook open;
    Hook close;
    std::function<void(const Camera&, const Token&)> openAndClose;
    std::function<CanonOperationResult<EDSDKLib::EdsSaveTo>(const Camera&, const Token&)> getSaveTo;
    std::function<CanonOperationResult<>(const Camera&, EDSDKLib::EdsSaveTo, const Token&)> setSaveTo;
    Hook setCapacity;
    Hook extend;

    std::function<void()> onClose;
    CanonOperationResult<> closeResult{true, "EdsCloseSession OK", 0};
    CanonOperationResult<> extendResult{true, "EdsSendCommand(ExtendShutDownTimer) OK", 0};

  private:
    void Add(const std::string& call, const Camera& camera) {
        if (journal_) {
            journal_->Add(call + " " + std::to_string(camera->CameraId()));
        }
    }
    CanonOperationResult<> Unused(const std::string& call, const Camera& camera) {
        Add(call, camera);
        return CanonOperationResult<>::CreateFailed("not faked", 0);
    }

    std::shared_ptr<Lumiq::Testing::Journal> journal_;
};

}  // namespace Lumiqhost::Canon::Testing
