#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "camera/Canon/Operations/ICanonShutterOperation.hpp"
#include "camera/Canon/State/CameraListItem.hpp"
#include "testing/Journal.hpp"

namespace Lumiqhost::Canon::Testing {

// A shutter that behaves as the operation queue does for a cancelled token (the call is not run and
// ends with OperationCanceledException). With a journal, a press is journaled "press in state <the
// camera's NextImageState>" and a single press "single press". `onPress` runs next (what happens elsewhere
// while the press runs); then the press answers the codes of `codes` in turn (the last one again when they
// run out), or `result` when no code is scripted. `calls` counts the presses that answered. Any thread.
class FakeShutterOperation final : public Operations::ICanonShutterOperation {
  public:
    explicit FakeShutterOperation(std::shared_ptr<Lumiq::Testing::Journal> journal = nullptr)
        : journal_(std::move(journal)) {}

    CanonOperationResult<bool> PressShutterWithCheckAsync(
        const std::shared_ptr<State::CameraListItem>& camera,
        const Lumiq::Coord::CancellationToken& token) override {
        token.ThrowIfCancellationRequested();
        if (journal_) {
            journal_->Add("press in state " +
                          std::to_string(static_cast<int>(camera->NextImage().NextImageState)));
        }
        if (onPress) {
            onPress();
        }
        std::lock_guard lock(mutex);
        const std::size_t call = calls++;
        if (codes.empty()) {
            return result;
        }
        const std::uint32_t code = codes[std::min(call, codes.size() - 1)];
        return CanonOperationResult<bool>(
            code == 0, code == 0 ? "EdsSendCommand OK" : "EdsSendCommand failed", code, code == 0);
    }
    CanonOperationResult<> PressShutterAsync(const std::shared_ptr<State::CameraListItem>&,
                                             EDSDKLib::EdsShutterButton,
                                             const Lumiq::Coord::CancellationToken& token) override {
        token.ThrowIfCancellationRequested();
        if (journal_) {
            journal_->Add("single press");
        }
        std::lock_guard lock(mutex);
        return result;
    }

    std::function<void()> onPress;
    std::mutex mutex;
    CanonOperationResult<bool> result{true, "press OK", 0, true};  // guarded by mutex
    std::vector<std::uint32_t> codes;                              // guarded by mutex
    std::size_t calls = 0;                                         // guarded by mutex

  private:
    std::shared_ptr<Lumiq::Testing::Journal> journal_;
};

}  // namespace Lumiqhost::Canon::Testing
