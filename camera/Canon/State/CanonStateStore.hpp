#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/log/Logger.hpp"
#include "base/log/LoggerFactory.hpp"
#include "camera/Canon/State/CameraList.hpp"
#include "camera/Canon/State/ICanonStateStore.hpp"
#include "sdk/Canon/IEdsdkRunState.hpp"

namespace Lumiqhost::Canon::State {

// The process's camera-model registry (see ICanonStateStore). ReleaseResourcesAsync removes the list it
// cleared only while that list is still the current one, so a list stored meanwhile is kept. The clear
// propagates a failing close of a camera; the list then stays in place. While the SDK does not run (it
// was never started, or a terminate ran) a clear makes no SDK call: the list and its cameras drop their
// references (exchanged with 0) and are marked invalidated, since a terminated SDK must not be called.
class CanonStateStore final : public ICanonStateStore {
  public:
    static constexpr std::string_view kSourceContext = "Lumiqhost.Canon.State.CanonStateStore";

    // `runState` tells whether the SDK still runs when the store is cleared.
    CanonStateStore(const Lumiq::Log::LoggerFactory& loggers, std::shared_ptr<const IEdsdkRunState> runState);

    std::shared_ptr<CameraList> GetCameraList() const override;
    void SetCameraList(std::shared_ptr<CameraList> list) override;

    bool IsSdkInitialized() const noexcept override {
        return sdkInitialized_.load(std::memory_order_acquire);
    }
    void SetSdkInitialized(bool initialized) noexcept override {
        sdkInitialized_.store(initialized, std::memory_order_release);
    }

    void TrackEventObjectRef(EDSDKLib::EdsRef objectRef) override;
    void UntrackEventObjectRef(EDSDKLib::EdsRef objectRef) override;
    ReferenceCounts EventObjectRefCounts() const override;
    ReferenceCounts GetHeldReferences() const override;

    void ReleaseResourcesAsync(const Lumiq::Coord::CancellationToken& token) override;
    void TerminateAsync(const Lumiq::Coord::CancellationToken& token) override;

  private:
    Lumiq::Log::Logger logger_;
    const std::shared_ptr<const IEdsdkRunState> runState_;
    std::atomic<bool> sdkInitialized_{false};
    mutable std::mutex listMutex_;
    std::shared_ptr<CameraList> cameraList_;  // guarded by listMutex_
    mutable std::mutex countsMutex_;
    ReferenceCounts eventObjectRefCounts_;  // guarded by countsMutex_
};

}  // namespace Lumiqhost::Canon::State
