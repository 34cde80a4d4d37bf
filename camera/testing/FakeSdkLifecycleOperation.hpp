#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "camera/Canon/Operations/ICanonSdkLifecycleOperation.hpp"
#include "testing/Journal.hpp"

namespace Lumiqhost::Canon::Testing {

// An SDK lifecycle operation each test shapes: a call whose hook is set is answered by the hook alone.
// Without a hook, a release runs `onRelease` (which may throw or wait), is journaled "release <resource
// name>" (with " (zero not required)" when zero is not required; only when the fake has a journal), is
// recorded in `Released` and answers a count of 0; the start, the stop and the discard are not faked and
// throw std::logic_error. Hooks are set before the calls start; the calls may come from any thread.
class FakeSdkLifecycleOperation final : public Operations::ICanonSdkLifecycleOperation {
  public:
    using Token = Lumiq::Coord::CancellationToken;

    explicit FakeSdkLifecycleOperation(std::shared_ptr<Lumiq::Testing::Journal> journal = nullptr)
        : journal_(std::move(journal)) {}

    CanonOperationResult<> EdsInitializeSdkAsync(const Token& token) override {
        return initialize ? initialize(token) : throw std::logic_error("the SDK start is not faked");
    }
    CanonOperationResult<> EdsTerminateSdkAsync(const Token& token) override {
        return terminate ? terminate(token) : throw std::logic_error("the SDK stop is not faked");
    }
    CanonOperationResult<std::uint32_t> ReleaseResourceAsync(EDSDKLib::EdsRef reference,
                                                             std::string_view resourceName,
                                                             const Token& token, bool zeroRequired) override {
        if (release) {
            return release(reference, resourceName, token, zeroRequired);
        }
        if (onRelease) {
            onRelease(reference, token);
        }
        if (journal_) {
            journal_->Add("release " + std::string(resourceName) +
                          (zeroRequired ? "" : " (zero not required)"));
        }
        std::lock_guard lock(mutex_);
        released_.push_back(reference);
        return CanonOperationResult<std::uint32_t>(true, "ReleaseResource OK", 0, 0U);
    }
    CanonOperationResult<std::uint32_t> DiscardObjectEventRefAsync(EDSDKLib::EdsRef reference,
                                                                   std::uint32_t objectEventCode,
                                                                   const Token& token) override {
        return discard ? discard(reference, objectEventCode, token)
                       : throw std::logic_error("the discard is not faked");
    }

    // The references the release without a hook was given, in order.
    std::vector<EDSDKLib::EdsRef> Released() const {
        std::lock_guard lock(mutex_);
        return released_;
    }

    std::function<CanonOperationResult<>(const Token&)> initialize;
    std::function<CanonOperationResult<>(const Token&)> terminate;
    std::function<CanonOperationResult<std::uint32_t>(EDSDKLib::EdsRef, std::string_view, const Token&, bool)>
        release;
    std::function<CanonOperationResult<std::uint32_t>(EDSDKLib::EdsRef, std::uint32_t, const Token&)> discard;

    std::function<void(EDSDKLib::EdsRef, const Token&)> onRelease;

  private:
    std::shared_ptr<Lumiq::Testing::Journal> journal_;
    mutable std::mutex mutex_;
    std::vector<EDSDKLib::EdsRef> released_;  // guarded by mutex_
};

}  // namespace Lumiqhost::Canon::Testing
